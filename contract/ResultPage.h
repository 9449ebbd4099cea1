#pragma once

#include "contract/Answer.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <array>

// The page the check address redirects to. The window reads nothing but the final
// address, and takes exactly a page's path on the service's own server for its
// answer (CheckAddress::answerAt); each file name is one of its markers, except the
// one for Unknown, which deliberately carries none: a check the service cannot
// answer ends, for the window, on a page without a marker.
struct ResultPage
{
    Answer answer;
    QLatin1StringView file;
    // Also the answer the window writes into its log when the marker is found.
    const char16_t* heading;
    const char16_t* text;

    bool hasMarker() const { return answer != Answer::Unknown; }
    // A definite answer about the name, which the window counts.
    bool isDefinite() const { return answer == Answer::Free || answer == Answer::Registered; }

    // "/avelin/free.htm"
    QByteArray path() const;
    QByteArray html() const;

    static const ResultPage& of(Answer answer);
    // A page of ours with these words (and no others).
    static QByteArray html(const QString& title, const QString& sentence);
    // What an answer is called where a service's reason may say more than the window's
    // words: for an unsupported suffix, the service's own refusal, which names what it
    // offers (SuffixRefusal); else the page's heading.
    static QString wordsFor(Answer answer, const QString& reason);
};

// What the window writes into its log instead of an answer when a check ends on a
// page without a marker; avelin-check writes the same for "cannot tell".
inline constexpr char16_t failedCheckText[] = u"FEHLER BEI DER DOMAINPRÜFUNG";

// In the order of Answer.
inline constexpr std::array<ResultPage, 5> resultPages{{
    {Answer::Syntax, QLatin1StringView("syntax.htm"), u"Ungültiger Domainname.",
     u"Ein Domainname besteht aus einem Namen aus Buchstaben, Ziffern und Bindestrichen "
     u"(höchstens 63 Zeichen, nicht mit einem Bindestrich am Anfang oder Ende), einem Punkt "
     u"und der Endung."},
    {Answer::UnsupportedSuffix, QLatin1StringView("typ.htm"),
     u"Ungültiger Domainsuffix (nur DE/COM/NET/ORG/INFO/BIZ/WS/AG/US/AS)",
     u"Geprüft werden nur Namen unter diesen zehn Endungen."},
    {Answer::Free, QLatin1StringView("free.htm"), u"Ist noch verfügbar!",
     u"Die Registrierungsstelle kennt diesen Namen nicht; er kann registriert werden."},
    {Answer::Registered, QLatin1StringView("registered.htm"), u"Ist schon vergeben...",
     u"Dieser Name ist bereits registriert."},
    {Answer::Unknown, QLatin1StringView("unbekannt.htm"), u"Keine eindeutige Auskunft.",
     u"Die Registrierungsstelle war nicht erreichbar, hat gebremst oder unklar geantwortet. "
     u"Bitte später noch einmal prüfen."},
}};
