#pragma once

#include <QString>

// Queries of the device catalogue, the resource ":/files/resources/devices.xml".
// All give an empty text when the code is not in the catalogue. Reentrant.

inline constexpr char catalogResourcePath[] = ":/files/resources/devices.xml";

enum CatalogField {
    CatalogId = 0,
    CatalogFamily = 1,
    CatalogGroup = 2,
    CatalogImage = 3,
    CatalogDesc = 4
};

QString catalogLookup(const QString &code, int index);
QString catalogFamily(const QString &code);
QString catalogGroup(const QString &code);
QString catalogImage(const QString &code);
QString catalogDescription(const QString &code);

// The picture to show for a device: the catalogue's, or a brand variant for code 1900.
QString deviceImagePath(const QString &code, const QString &brand);
