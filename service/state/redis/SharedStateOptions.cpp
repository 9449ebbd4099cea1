/*
 * Turns the command line's options for shared state into checked values: the Redis address, the
 * number of instances, the signing secret and the password. The options must be added to the
 * parser and parsed before read asks for them. It reads the address first, because the other three
 * options are refused without it, then opens the secret and password files. The first value that
 * cannot be used ends the reading with a German message, so a caller gets either a complete set or
 * a reason.
 */
#include "service/state/redis/SharedStateOptions.h"
#include "core/AddressRule.h"
#include "core/AsciiDigits.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString scheme = QStringLiteral("redis://");
// Only an IP address or localhost: hiredis would look any other name up anew on every
// reconnect, and a slow name server would hold every check.
const AddressRule serverRule{AddressRule::Hosts::IpAddressOrLocalhost, 6379};

// "redis://[[USER]:PASSWORD@]IP:PORT[/DB]" or "unix:PATH".
std::optional<RedisAddress> redisAddress(const QString& text)
{
    RedisAddress address;
    // Everything after the five characters of "unix:" is the path, so "unix:/run/redis.sock" gives
    // "/run/redis.sock". No user, password or database can be given in this form.
    if (text.startsWith(u"unix:")) {
        address.socketPath = text.sliced(5);
        return address.socketPath.isEmpty() ? std::nullopt : std::optional(address);
    }
    if (!text.startsWith(scheme))
        return std::nullopt;
    QString rest = text.sliced(scheme.size());
    // The password may hold any character but "@" and "%" unless percent-encoded.
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = rest.first(at);
        const qsizetype colon = userInfo.indexOf(u':');
        // The first colon divides user from password, so "a:b:c" means user "a" and password
        // "b:c". The user may be empty, as in ":pw", but a user without a password, or with
        // nothing after the colon, is refused.
        if (colon < 0 || colon == userInfo.size() - 1)
            return std::nullopt;
        // Decoded only after the split: a "%3A" in the user or a "%40" in the password is plain
        // text by then and cannot act as a separator.
        address.user = QUrl::fromPercentEncoding(userInfo.first(colon).toUtf8()).toUtf8();
        address.password = QUrl::fromPercentEncoding(userInfo.sliced(colon + 1).toUtf8()).toUtf8();
        rest = rest.sliced(at + 1);
    }
    const qsizetype slash = rest.indexOf(u'/');
    const QString hostPort = slash < 0 ? rest : rest.first(slash);
    const std::optional<HostPort> server = serverRule.read(hostPort);
    if (!server)
        return std::nullopt;
    address.tcp = *server;
    if (slash >= 0) {
        const QString database = rest.sliced(slash + 1);
        bool isNumber = false;
        address.database = database.toInt(&isNumber);
        // toInt alone would also take a sign or surrounding blanks, as in "+1" or "-1"; the digit
        // test is there for those.
        if (!isNumber || !isAsciiDigits(database.toLatin1()))
            return std::nullopt;
    }
    return address;
}

// The address as it may be shown: without what stands before "@".
QString shown(const QString& text)
{
    const qsizetype at = text.lastIndexOf(u'@');
    return text.startsWith(scheme) && at >= 0 ? scheme + QStringLiteral("…@") + text.sliced(at + 1) : text;
}

// For a command to paste into a shell: in single quotes, each one inside as '\''.
QString shellQuoted(QString text)
{
    // A single-quoted shell word cannot contain a single quote, so the word is closed, an escaped
    // quote added and the word opened again: it's becomes 'it'\''s'. The text is taken by value
    // because replace changes it in place.
    return u'\'' + text.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

// The file's content, without the line end an editor adds; only from a file that
// nobody but its owner may read or change.
Result<QByteArray> readSecretFile(const QString& option, const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return Failure{QStringLiteral("--%1: die Datei „%2“ gibt es nicht.").arg(option, path)};
    constexpr QFileDevice::Permissions othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One of these bits is enough to refuse the file: 0640 fails through the group's read bit,
    // while 0600 and 0400 pass. The check comes before the file is opened, so the content of a
    // refused file is not read.
    if (file.permissions() & othersMay)
        return Failure{QStringLiteral("--%1: „%2“ dürfen auch andere als sein Eigentümer lesen oder ändern; "
                                      "erlaubt ist nur Modus 0600: chmod 600 %3")
                           .arg(option, path, shellQuoted(path))};
    // Opening a named pipe waits for a writer, and a device may never end: the service
    // would hang before it listens, and say nothing.
    if (!QFileInfo(path).isFile())
        return Failure{QStringLiteral("--%1: „%2“ lässt sich nicht lesen: keine gewöhnliche Datei.").arg(option, path)};
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("--%1: „%2“ lässt sich nicht lesen: %3").arg(option, path, file.errorString())};
    // Blanks at both ends go as well as the line end, so a secret or password cannot begin or end
    // with one. A file of nothing but blanks gives an empty result, which read refuses for both
    // options.
    return file.readAll().trimmed();
}

} // namespace

// A value name such as "adresse" is what makes the parser expect a value after the option. The
// first name of an option is also the one that the messages in read show after "--".
SharedStateOptions::SharedStateOptions()
    : m_sharedState(QStringLiteral("shared-state"),
                    QStringLiteral("Teilt Antworten und die Grenzen je Registrierungsstelle mit den "
                                   "anderen Instanzen über den Redis-Server unter <adresse>: "
                                   // No longer than the help's column, which would break it in two.
                                   "redis://[:PASSWORT@]IP:PORT[/DATENBANK] (eine IP-Adresse oder "
                                   "localhost) oder unix:PFAD."),
                    QStringLiteral("adresse")),
      m_instances(QStringLiteral("instances"),
                  QStringLiteral("So viele Instanzen teilen sich den Zustand (Vorgabe 1); ist Redis "
                                 "nicht erreichbar, hält jede allein ihren Teil der Grenzen ein."),
                  QStringLiteral("anzahl")),
      m_sharedSecret(QStringLiteral("shared-secret"),
                     QStringLiteral("Signiert die geteilten Antworten mit dem Schlüssel in <datei> (Modus "
                                    "0600, mindestens 16 Zeichen) und glaubt nur so signierten; ohne teilt "
                                    "die Instanz keine Antworten, nur die Grenzen."),
                     QStringLiteral("datei")),
      m_password(QStringLiteral("shared-state-password"),
                 QStringLiteral("Meldet sich bei Redis mit dem Passwort in <datei> an (Modus 0600)."),
                 QStringLiteral("datei"))
{
}

void SharedStateOptions::addTo(QCommandLineParser& parser) const
{
    parser.addOptions({m_sharedState, m_instances, m_sharedSecret, m_password});
}

Result<SharedStateOptions::Values> SharedStateOptions::read(const QCommandLineParser& parser) const
{
    Values values;
    if (parser.isSet(m_sharedState)) {
        const QString text = parser.value(m_sharedState);
        const std::optional<RedisAddress> address = redisAddress(text);
        if (!address)
            return Failure{QStringLiteral("--shared-state erwartet redis://[:PASSWORT@]ADRESSE[/DATENBANK] "
                                          "oder unix:PFAD, etwa redis://127.0.0.1:6379/0, nicht „%1“. %2 "
                                          "Als Name gilt nur localhost: jeden anderen fragte hiredis bei "
                                          "jedem neuen Verbindungsaufbau wieder beim Namensdienst nach.")
                               .arg(shown(text), serverRule.explained())};
        values.redis = *address;
    }
    // Taken after the address is read: from here on, a null address can only mean that
    // --shared-state was not given, since an unusable one has already returned.
    const bool shared = !values.redis.isNull();
    for (const QCommandLineOption* option : {&m_instances, &m_sharedSecret, &m_password}) {
        if (parser.isSet(*option) && !shared)
            return Failure{QStringLiteral("--%1 gilt nur zusammen mit --shared-state: ohne teilt keine "
                                          "Instanz etwas mit einer anderen.")
                               .arg(option->names().constFirst())};
    }
    if (parser.isSet(m_instances)) {
        const QString text = parser.value(m_instances);
        bool isNumber = false;
        values.instances = text.toInt(&isNumber);
        // Text that is no number leaves 0 here, and 0 and 1001 are refused like it; 1 and 1000
        // pass. The user's text is filled in last, so a "%1" inside it is not replaced by the
        // limit.
        if (!isNumber || values.instances < 1 || values.instances > mostInstances)
            return Failure{QStringLiteral("--instances erwartet die Zahl der Instanzen von 1 bis %1, "
                                          "nicht „%2“.")
                               .arg(mostInstances)
                               .arg(text)};
    }
    if (parser.isSet(m_sharedSecret)) {
        Result<QByteArray> secret = readSecretFile(m_sharedSecret.names().constFirst(), parser.value(m_sharedSecret));
        if (!secret)
            return Failure{secret.reason()};
        // Measured after trimming: 15 letters and a line end fill 16 bytes on disk but count as
        // 15, and are refused.
        if (secret->size() < shortestSecret)
            return Failure{QStringLiteral("--shared-secret: der Schlüssel in „%1“ ist kürzer als %2 Zeichen.")
                               .arg(parser.value(m_sharedSecret))
                               .arg(shortestSecret)};
        values.secret = std::move(*secret);
    }
    if (parser.isSet(m_password)) {
        // Two sources for one password are refused rather than ranked. As an address with a user
        // must also have a password, the file's password goes with an address that names no user.
        if (!values.redis.password.isEmpty())
            return Failure{QStringLiteral("Das Passwort für Redis steht schon in --shared-state; "
                                          "--shared-state-password gilt nicht daneben.")};
        Result<QByteArray> password = readSecretFile(m_password.names().constFirst(), parser.value(m_password));
        if (!password)
            return Failure{password.reason()};
        if (password->isEmpty())
            return Failure{QStringLiteral("--shared-state-password: „%1“ ist leer.").arg(parser.value(m_password))};
        values.redis.password = std::move(*password);
    }
    return values;
}
