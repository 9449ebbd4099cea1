#include "net/DnsSetting.h"
#include "core/AddressRule.h"

namespace {

// Only an address: a host name would need a resolver of its own to be found.
const AddressRule serverRule{AddressRule::Hosts::IpAddress, DnsSetting::defaultPort};

} // namespace

Result<DnsSetting> DnsSetting::parse(QStringView text)
{
    DnsSetting setting;
    if (text == u"off") {
        setting.off = true;
        return setting;
    }
    setting.server = serverRule.read(text);
    if (!setting.server)
        return Failure{QStringLiteral("--dns erwartet „off“ oder die Adresse eines DNS-Servers, nicht „%1“. %2")
                           .arg(text, serverRule.explained())};
    return setting;
}

QString DnsSetting::text() const
{
    if (off)
        return QStringLiteral("aus");
    return server ? server->text() : QStringLiteral("System");
}
