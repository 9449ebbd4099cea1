#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a name is told whose suffix is not on offer, in German and true for the suffixes
// that are: the window's own words under its ten, which they name; those on offer when
// they are few; the name's own suffix otherwise. The window writes its words whatever a
// service offers, since it reads nothing but the page's address.
namespace SuffixRefusal {

// Up to this many on offer are named; more would make the answer a paragraph.
inline constexpr qsizetype mostNamed = 10;

// suffix: the name's public suffix; offered: those on offer, in their order; both in
// A-labels. An empty offered stands for every suffix that has a registry.
//   "Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)" under the ten,
//   "Ungültiger Domainsuffix (nur DE/EU)", "Ungültiger Domainsuffix (.zz wird nicht geprüft)".
QString text(const QString& suffix, const QStringList& offered);
// typ.htm: one page for every such name, so it names what is on offer instead.
QByteArray page(const QStringList& offered);

} // namespace SuffixRefusal
