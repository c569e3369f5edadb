#pragma once

#include "appconfig.h"

#include <QMainWindow>

// The application's main window.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private:
    AppConfig config;
};
