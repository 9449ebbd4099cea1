#pragma once

#include <QLatin1StringView>
#include <QString>

#include <array>

// The check service answers through the address of the page it ends on.
struct ResultMarker
{
    QLatin1StringView marker;
    const char16_t* answer;
    bool counted; // a definite answer about the name

    bool isIn(QStringView address) const { return address.contains(marker, Qt::CaseSensitive); }
};

// Tested in this order, each on its own.
inline constexpr std::array<ResultMarker, 4> resultMarkers{{
    {QLatin1StringView("syntax.htm"), u"Ungültiger Domainname.", false},
    {QLatin1StringView("typ.htm"),
     u"Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)", false},
    {QLatin1StringView("free.htm"), u"Ist noch verfügbar!", true},
    {QLatin1StringView("registered.htm"), u"Ist schon vergeben...", true},
}};
