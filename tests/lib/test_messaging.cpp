// The message bus: delivery per exact class, subscription numbers, progress messages, and subscribers
// that are destroyed while messages are on their way.

#include "Lib/Messaging.h"
#include "Lib/Utils.h"
#include "LibTest.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Drives the message bus through its typed classes: listeners are subscribed per message class,
// messages are sent by static helpers, and the listeners record what reached them. The
// subscriptions live in the process-wide default manager, so a test ends its own, either by
// Unsubscribe with the number it got or by deleting the context object it passed. Unsubscribe
// takes the number by reference and sets it to -1. A listener runs in the thread that sends, which
// is why the later tests send from a second thread while the subscriber is being destroyed.
struct Received {
    QStringList log;
    // The listener captures this, so the Received object must stay alive until its subscriptions
    // have ended.
    TMessageListener listener(const QString& name) {
        return [this, name](QObject*, const TMessageBase& m) { log << name + ":" + typeid(m).name(); };
    }
};

TEST(MessagingTest, DeliveryPerExactClassInSubscriptionOrder) {
    Received r;
    // Numbers of three classes are taken in mixed order, so the checks show both the separation by
    // class and the order within one class.
    int a = TMessagingReferenceAction::Subscribe(r.listener("ref1"));
    int b = TMessagingService::Subscribe(r.listener("svc"));
    int c = TMessagingReferenceAction::Subscribe(r.listener("ref2"));
    int d = TMessagingAction::Subscribe(r.listener("base"));

    // Only "svc" is called. The "base" listener on TMessagingAction stays silent here and for the
    // reference message below, since a subscription matches the exact class and not classes
    // derived from it.
    TMessagingService::SendAction(nullptr, TMsgAction::maServiceStarted, "Dienst");
    EXPECT_EQ(r.log, QStringList{QString("svc:") + typeid(TMessagingService).name()});
    r.log.clear();
    TMessagingReferenceAction::SendAction(nullptr, TMsgAction::maShow, QStringList{"a", "b"});
    const QString ref = typeid(TMessagingReferenceAction).name();
    EXPECT_EQ(r.log, (QStringList{"ref1:" + ref, "ref2:" + ref}));

    // A number is removed only for the class it was given for.
    int wrong = a;
    TMessagingAction::Unsubscribe(wrong);
    EXPECT_EQ(TMessageManager::DefaultManager().SubscriberCount(typeid(TMessagingReferenceAction)), 2);
    TMessagingReferenceAction::Unsubscribe(a);
    TMessagingService::Unsubscribe(b);
    TMessagingReferenceAction::Unsubscribe(c, true);
    TMessagingAction::Unsubscribe(d);
    // Four numbers at -1 add up to -4.
    EXPECT_EQ(a + b + c + d, -4);
    EXPECT_EQ(TMessageManager::DefaultManager().SubscriberCount(typeid(TMessagingReferenceAction)), 0);
}

TEST(MessagingTest, UnsubscribeEndsDelivery) {
    int calls = 0;
    int id = TMessagingAuthenticationToken::Subscribe([&](QObject*, const TMessageBase& m) {
        // The cast relies on delivery by exact class: nothing but this message type can arrive
        // here.
        const auto& t = static_cast<const TMessagingAuthenticationToken&>(m);
        EXPECT_EQ(t.MsgAction(), QList<TMsgAction>{TMsgAction::maRefreshTokenExpired});
        ++calls;
    });
    TMessagingAuthenticationToken::SendRefreshTokenExpired();
    EXPECT_EQ(calls, 1);
    TMessagingAuthenticationToken::Unsubscribe(id, true);
    EXPECT_EQ(id, -1);
    // A second call with -1 must do nothing, so callers may unsubscribe without keeping track of
    // whether they already did.
    TMessagingAuthenticationToken::Unsubscribe(id);
    EXPECT_EQ(id, -1);
    TMessagingAuthenticationToken::SendRefreshTokenExpired();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(TMessageManager::DefaultManager().SubscriberCount(typeid(TMessagingAuthenticationToken)), 0);
}

TEST(MessagingTest, MessageFields) {
    const TMessagingDataHasChanged dc("T", "F", "{}");
    EXPECT_EQ(dc.ActionCount(), 0);
    // An empty list gives an empty reference instead of an access to a missing first element, and
    // SetReference then creates that element.
    TMessagingReferenceAction empty(TMsgAction::maShow, QStringList{});
    EXPECT_EQ(empty.Reference(), "");
    empty.SetReference("x");
    EXPECT_EQ(empty.ReferenceAry(), QStringList{"x"});
    QObject o;
    const TMessagingFrmAction f(TMsgAction::maFormOpen, "Form", QList<QObject*>{&o});
    EXPECT_EQ(f.AryObj(), QList<QObject*>{&o});
    EXPECT_TRUE(f.AryValue().isEmpty());
    EXPECT_EQ(f.ActionCount(), 1);
    // Pins the numeric values of the enumeration. A new entry inserted further up would shift them
    // and fail here.
    EXPECT_EQ(static_cast<int>(TMsgAction::maShareSheet), 33);
    EXPECT_EQ(static_cast<int>(TMsgAction::maServiceInstall), 17);
}

TEST(MessagingTest, ProgressMessages) {
    // The listener gets the message as a reference valid for the call, so the values are copied
    // out for the checks after sending.
    struct Seen {
        QString ref, msg;
        int max, value;
        bool cancel;
    };
    QList<Seen> seen;
    int id = TMessagingProgressBar::Subscribe([&](QObject*, const TMessageBase& m) {
        const auto& p = static_cast<const TMessagingProgressBar&>(m);
        EXPECT_EQ(p.MsgAction(), QList<TMsgAction>{TMsgAction::maNone});
        seen.append({p.Reference(), p.Msg, p.Max, p.Value, bool(p.CancelAction)});
    });
    // A blank or empty reference suppresses the message, so these two calls leave the list empty
    // and the indexes below start with the next call.
    TMessagingProgressBar::SendAction(nullptr, "   ", "nicht gesendet");
    TMessagingProgressBar::SendAction(nullptr, "", 5);
    EXPECT_TRUE(seen.isEmpty());
    TMessagingProgressBar::SendAction(
        nullptr, "Imp", [](QObject*) {}, "Import");
    TMessagingProgressBar::SendAction(nullptr, "Imp", 10, 3, "Schritt 3");
    // A single number is the value, not the maximum: it arrives as Max -1 and Value 4. With two
    // numbers the maximum comes first, so 7, 2 gives Max 7, and calls without a reference arrive
    // as "NoReference".
    TMessagingProgressBar::SendAction(nullptr, "Imp", 4);
    TMessagingProgressBar::SendAction(nullptr, 7, 2);
    TMessagingProgressBar::SendAction(nullptr, 1);
    // The general forms send a progress message too, with nothing to change.
    TMessagingProgressBar::SendAction(nullptr, TMsgAction::maNone, QString("Imp"));
    TMessagingProgressBar::Unsubscribe(id);
    // Eight calls minus the two suppressed ones. The assertion also guards the indexing that
    // follows.
    ASSERT_EQ(seen.size(), 6);
    EXPECT_EQ(seen[5].max, -1);
    EXPECT_EQ(seen[5].value, -1);
    EXPECT_TRUE(seen[0].cancel);
    EXPECT_EQ(seen[0].max, -1);
    EXPECT_EQ(seen[0].value, -1);
    EXPECT_EQ(seen[1].msg, "Schritt 3");
    EXPECT_EQ(seen[1].max, 10);
    EXPECT_EQ(seen[2].max, -1);
    EXPECT_EQ(seen[2].value, 4);
    EXPECT_EQ(seen[3].ref, "NoReference");
    EXPECT_EQ(seen[3].max, 7);
    EXPECT_EQ(seen[4].value, 1);
    EXPECT_FALSE(seen[4].cancel);
}

// A subscriber that hands each message to its own thread by queueing, as a progress display does.
class QueueingSubscriber : public QObject {
public:
    explicit QueueingSubscriber(std::atomic<int>& handled) : m_handled(handled) {
        // Passing this as the context ties the subscription to the object's lifetime, so no
        // destructor has to unsubscribe.
        m_id = TMessagingService::Subscribe(
            [this](QObject*, const TMessageBase&) {
                // Runs in the sender's thread and merely posts the work. With this as the
                // receiver, Qt drops the posted call if the object is deleted before the event
                // loop gets to it.
                QMetaObject::invokeMethod(
                    this, [this] { ++m_handled; }, Qt::QueuedConnection);
            },
            this);
    }

private:
    std::atomic<int>& m_handled;
    int m_id;
};

TEST(MessagingTest, SubscriberDestroyedBeforeQueuedDelivery) {
    std::atomic<int> handled{0};
    auto* s = new QueueingSubscriber(handled);
    std::thread sender([] { TMessagingService::SendAction(nullptr, TMsgAction::maServiceLogWrite, "x"); });
    // After the join the listener has run and its call waits in this thread's queue, so the delete
    // below hits exactly the gap between posting and running.
    sender.join();
    delete s; // before the event loop runs the queued work
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(TMessageManager::DefaultManager().SubscriberCount(typeid(TMessagingService)), 0);
    TMessagingService::SendAction(nullptr, TMsgAction::maServiceLogWrite, "y");

    auto* alive = new QueueingSubscriber(handled);
    std::thread(([] { TMessagingService::SendAction(nullptr, TMsgAction::maServiceLogWrite, "z"); })).join();
    // The queued call runs here, in the subscriber's own thread. The count of 1 comes from "z"
    // alone.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 1);
    delete alive;
}

TEST(MessagingTest, DestroyingTheContextWaitsForARunningDelivery) {
    std::atomic<bool> inCall{false}, finished{false};
    auto* ctx = new QObject;
    TMessagingService::Subscribe(
        [&](QObject*, const TMessageBase&) {
            inCall = true;
            // Keeps the delivery running long enough for the delete to fall into it.
            QThread::msleep(200);
            finished = true;
        },
        ctx);
    std::thread sender([] { TMessagingService::SendAction(nullptr, TMsgAction::maServiceStart, "x"); });
    // Deleting before the listener has started would end the subscription early, and finished
    // would stay false.
    while (!inCall)
        QThread::msleep(1);
    delete ctx;
    // Checked before the join, so only a delete that waited for the running listener can make it
    // true. The listener uses locals of this test by reference, which is why the thread is joined
    // before they go.
    EXPECT_TRUE(finished);
    sender.join();
}

TEST(MessagingTest, AnnouncementsOfTheUtilities) {
    QStringList seen;
    int a = TMessagingDataHasChanged::Subscribe([&](QObject*, const TMessageBase& m) {
        const auto& d = static_cast<const TMessagingDataHasChanged&>(m);
        seen << d.TableName() + "/" + d.FieldValue() + "/" + d.Json();
    });
    int b = TMessagingService::Subscribe([&](QObject*, const TMessageBase& m) {
        const auto& s = static_cast<const TMessagingService&>(m);
        seen << QString::number(static_cast<int>(s.MsgAction().value(0))) + "/" + s.Reference();
    });
    // The switch announces its new state as a field value, "-1" for true and "0" for false. Ending
    // on false leaves the mode off for later tests.
    Lib::TUtils::SetIsDebugMessaginModeActive(true);
    EXPECT_TRUE(Lib::TUtils::IsDebugMessaginModeActive());
    Lib::TUtils::SetIsDebugMessaginModeActive(false);
    // The second argument decides on the broadcast, so this text must be missing from the list
    // while the next one arrives.
    Lib::TUtils::EventLog("ohne Rundruf", false);
    Lib::TUtils::EventLog("Dienst läuft", true);
    TMessagingDataHasChanged::Unsubscribe(a);
    TMessagingService::Unsubscribe(b);
    EXPECT_EQ(seen, (QStringList{"Utils/IsDebugMessaginModeActive/-1", "Utils/IsDebugMessaginModeActive/0",
                                 "29/Dienst läuft"}));
}

} // namespace
