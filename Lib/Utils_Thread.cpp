// Worker threads and the event log of TUtils.

#include "Lib/Messaging.h"
#include "Lib/Utils.h"

#include <syslog.h>

namespace Lib {

void TUtils::EventLog(const QString& AMsg, bool AIsForceBraodCast) {
    // The system log (on a systemd machine the journal, through the /dev/log socket).
    syslog(LOG_USER | LOG_INFO, "%s", AMsg.toUtf8().constData());
    if (AIsForceBraodCast) TMessagingService::SendAction(nullptr, TMsgAction::maServiceLogWriteSave, AMsg);
}

} // namespace Lib
