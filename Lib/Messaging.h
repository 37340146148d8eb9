/*
 * Declares the messages that parts of the program exchange and the manager that delivers them. A
 * static SendAction builds a message of its own class and hands it to DefaultManager, which looks
 * up the listeners by that class; Subscribe registers under the same key and returns the id that
 * Unsubscribe needs. Macros write many of these statics class by class, because an inherited
 * version would use the base class as key. Messages are filled before sending, and listeners see
 * them as const.
 */
#pragma once
// In-process publish and subscribe (unit Lib.Messaging). A message goes to the listeners of its exact
// class, synchronously on the sending thread, in the order of subscription, and is freed afterwards.
// A listener may name a context object: when that object is destroyed, its subscription ends, and a
// delivery in progress on another thread is waited for, so a listener is never called for a freed object.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <typeindex>

// One set of actions for all message classes. The manager does not look at them: the class decides
// who gets a message, and the listener picks the actions it handles.
enum class TMsgAction {
    // Carried by the progress messages that send builds, which hold their news in the other
    // fields.
    maNone,
    maShow,
    maHide,
    maEnableScrolling,
    maDisableScrolling,
    maFormOrientationLandscape,
    maFormOrientationPortrait,
    maFormOpen,
    maFormClose,
    maRefreshTokenExpired,
    maVirtualKeyBoardHide,
    maVirtualKeyBoardHiding,
    maVirtualKeyBoardShowing,
    maGeneralAction1,
    maGeneralAction2,
    maGeneralAction3,
    maClientServerConfigChanged,
    maServiceInstall,
    maServiceDelete,
    maServiceStart,
    maServiceStop,
    maServiceRestart,
    maServiceInstalled,
    maServiceDeleted,
    maServiceStarted,
    maServiceStopped,
    maServiceRestarted,
    maServiceBroadcasting,
    maServiceLogWrite,
    maServiceLogWriteSave,
    maServiceLogSave,
    maAvoidDoubleTapEnabled,
    maAvoidDoubleTapDisabled,
    maShareSheet
};

// The virtual destructor makes the type polymorphic. SendMessage needs that to find the real class
// through typeid, and the unique_ptr to the base needs it to destroy the whole message.
class TMessageBase {
public:
    virtual ~TMessageBase() = default;
};

// Listeners get the sender (may be null) and the message; the message is of the subscribed class.
using TMessageListener = std::function<void(QObject* Sender, const TMessageBase& M)>;

// The constructor is private, so the one instance is that of DefaultManager, where subscriptions
// and sends meet.
class TMessageManager {
public:
    static TMessageManager& DefaultManager();

    // The returned id works only together with the same AClass, since the removal looks in that
    // class's list. AContext does not move the call to another thread; it only ends the
    // subscription.
    int SubscribeToMessage(std::type_index AClass, TMessageListener AListener,
                           const QObject* AContext = nullptr);
    // Immediate removal, or deferred until the running deliveries end; either way the listener is not
    // called again.
    void Unsubscribe(std::type_index AClass, int AId, bool AImmediate);
    // Takes the message over and ignores a null one. A listener that needs the data after its call
    // must copy it. An exception from a listener leaves this call, and the listeners after it are
    // not reached.
    void SendMessage(QObject* Sender, std::unique_ptr<TMessageBase> AMessage);
    int SubscriberCount(std::type_index AClass) const;

    struct Impl;

private:
    TMessageManager();
    std::unique_ptr<Impl> d;
};

// Each message class needs its own expansion, as typeid(Cls) is the key. An id of -1 means not
// subscribed; Unsubscribe sets it back to -1, so a second call does nothing. It swallows
// exceptions, so a destructor can call it. The macro leaves the class in its public section, which
// the send macros after it rely on.
#define LIB_MESSAGE_SUBSCRIPTION(Cls)                                                                        \
public:                                                                                                      \
    static int Subscribe(TMessageListener AListenerMethod, const QObject* AContext = nullptr) {              \
        return TMessageManager::DefaultManager().SubscribeToMessage(typeid(Cls), std::move(AListenerMethod), \
                                                                    AContext);                               \
    }                                                                                                        \
    static void Unsubscribe(int& AId, bool AImmediate = false) {                                             \
        if (AId == -1) return;                                                                               \
        try {                                                                                                \
            TMessageManager::DefaultManager().Unsubscribe(typeid(Cls), AId, AImmediate);                     \
        } catch (...) {                                                                                      \
        }                                                                                                    \
        AId = -1;                                                                                            \
    }

// Needs a constructor of Cls that takes a list of actions; the single form wraps its action in a
// list of one. Declaring SendAction in a class hides the forms of its base, so each class has to
// name the sends it wants to offer.
#define LIB_MESSAGE_ACTION_SENDS(Cls)                                                                        \
    static void SendAction(QObject* Sender, TMsgAction AMsgAction) {                                         \
        SendAction(Sender, QList<TMsgAction>{AMsgAction});                                                   \
    }                                                                                                        \
    static void SendAction(QObject* Sender, const QList<TMsgAction>& AMsgAction) {                           \
        TMessageManager::DefaultManager().SendMessage(Sender, std::make_unique<Cls>(AMsgAction));            \
    }

// Needs constructors of Cls that take an action with one reference and an action with a list of
// them.
#define LIB_MESSAGE_REFERENCE_SENDS(Cls)                                                                     \
    static void SendAction(QObject* Sender, TMsgAction AMsgAction, const QString& AReference) {              \
        TMessageManager::DefaultManager().SendMessage(Sender,                                                \
                                                      std::make_unique<Cls>(AMsgAction, AReference));        \
    }                                                                                                        \
    static void SendAction(QObject* Sender, TMsgAction AMsgAction, const QStringList& AReference) {          \
        TMessageManager::DefaultManager().SendMessage(Sender,                                                \
                                                      std::make_unique<Cls>(AMsgAction, AReference));        \
    }

class TMessagingAction : public TMessageBase {
    LIB_MESSAGE_SUBSCRIPTION(TMessagingAction)
    LIB_MESSAGE_ACTION_SENDS(TMessagingAction)

public:
    // The default lets a derived class leave the list empty, as TMessagingDataHasChanged does.
    explicit TMessagingAction(QList<TMsgAction> AAction = {}) : FMsgAction(std::move(AAction)) {}
    const QList<TMsgAction>& MsgAction() const { return FMsgAction; }
    int ActionCount() const { return static_cast<int>(FMsgAction.size()); }

protected:
    QList<TMsgAction> FMsgAction;
};

class TMessagingReferenceAction : public TMessagingAction {
    LIB_MESSAGE_SUBSCRIPTION(TMessagingReferenceAction)
    LIB_MESSAGE_ACTION_SENDS(TMessagingReferenceAction)
    LIB_MESSAGE_REFERENCE_SENDS(TMessagingReferenceAction)

public:
    using TMessagingAction::TMessagingAction;
    // The text becomes a list of one entry even when it is empty, so ReferenceAry then has size 1
    // while Reference is empty.
    TMessagingReferenceAction(TMsgAction AAction, const QString& AReference)
        : TMessagingAction({AAction}), FReference{AReference} {}
    TMessagingReferenceAction(TMsgAction AAction, const QStringList& AReference)
        : TMessagingAction({AAction}), FReference(AReference) {}
    // The first entry, empty when there is none.
    QString Reference() const { return FReference.isEmpty() ? QString() : FReference.first(); }
    // Replaces the first entry and keeps the others: the list A, B becomes C, B when C is set.
    void SetReference(const QString& v) {
        if (FReference.isEmpty())
            FReference.append(v);
        else
            FReference.first() = v;
    }
    const QStringList& ReferenceAry() const { return FReference; }

protected:
    QStringList FReference;
};

class TMessagingFrmAction : public TMessagingReferenceAction {
    LIB_MESSAGE_SUBSCRIPTION(TMessagingFrmAction)
    LIB_MESSAGE_ACTION_SENDS(TMessagingFrmAction)
    LIB_MESSAGE_REFERENCE_SENDS(TMessagingFrmAction)

public:
    using TMessagingReferenceAction::TMessagingReferenceAction;
    // Only one of the two lists is filled, chosen by the type of the last argument; the other
    // stays empty.
    TMessagingFrmAction(TMsgAction AAction, const QString& AReference, const QList<QObject*>& AAry)
        : TMessagingReferenceAction(AAction, AReference), FAryObj(AAry) {}
    TMessagingFrmAction(TMsgAction AAction, const QString& AReference, const QVariantList& AAry)
        : TMessagingReferenceAction(AAction, AReference), FAryValue(AAry) {}
    // Copies; the objects are not owned.
    QList<QObject*> AryObj() const { return FAryObj; }
    QVariantList AryValue() const { return FAryValue; }

    // The objects must stay alive until this call returns. Delivery is synchronous, so no listener
    // is called after that, but one that keeps the list has to watch the objects itself.
    static void SendAction(QObject* Sender, TMsgAction AMsgAction, const QString& AReference,
                           const QList<QObject*>& AAry) {
        TMessageManager::DefaultManager().SendMessage(
            Sender, std::make_unique<TMessagingFrmAction>(AMsgAction, AReference, AAry));
    }
    static void SendAction(QObject* Sender, TMsgAction AMsgAction, const QString& AReference,
                           const QVariantList& AAry) {
        TMessageManager::DefaultManager().SendMessage(
            Sender, std::make_unique<TMessagingFrmAction>(AMsgAction, AReference, AAry));
    }

private:
    QList<QObject*> FAryObj;
    QVariantList FAryValue;
};

// Offers only its own sends, and ActionCount is 0 because no action is passed to the base class.
class TMessagingDataHasChanged : public TMessagingAction {
    LIB_MESSAGE_SUBSCRIPTION(TMessagingDataHasChanged)

public:
    TMessagingDataHasChanged(const QString& ATableName, const QString& AFieldValue, const QString& AJson)
        : FTableName(ATableName), FFieldValue(AFieldValue), FJson(AJson) {}
    const QString& TableName() const { return FTableName; }
    const QString& FieldValue() const { return FFieldValue; }
    const QString& Json() const { return FJson; }

    static void SendAction(QObject* Sender, const QString& ATableName, const QString& AFieldValue,
                           const QString& AJson) {
        TMessageManager::DefaultManager().SendMessage(
            Sender, std::make_unique<TMessagingDataHasChanged>(ATableName, AFieldValue, AJson));
    }
    static void SendAction(const QString& ATableName, const QString& AFieldValue, const QString& AJson) {
        SendAction(nullptr, ATableName, AFieldValue, AJson);
    }

private:
    QString FTableName, FFieldValue, FJson;
};

class TMessagingAuthenticationToken : public TMessagingAction {
    LIB_MESSAGE_SUBSCRIPTION(TMessagingAuthenticationToken)
    LIB_MESSAGE_ACTION_SENDS(TMessagingAuthenticationToken)

public:
    using TMessagingAction::TMessagingAction;
    static void SendRefreshTokenExpired() { SendAction(nullptr, TMsgAction::maRefreshTokenExpired); }
};

// Connection and service announcements.
class TMessagingService : public TMessagingReferenceAction {
    LIB_MESSAGE_SUBSCRIPTION(TMessagingService)
    LIB_MESSAGE_ACTION_SENDS(TMessagingService)
    LIB_MESSAGE_REFERENCE_SENDS(TMessagingService)

public:
    using TMessagingReferenceAction::TMessagingReferenceAction;
};

using TProgressCancelAction = std::function<void(QObject* Sender)>;

// The sends with progress data go through send and fill what they do not name with -1, an empty
// text or no cancel action. TMsgAction is a scoped enum, so SendAction(Sender, 5) sets the value
// and cannot be taken for an action.
class TMessagingProgressBar : public TMessagingReferenceAction {
    LIB_MESSAGE_SUBSCRIPTION(TMessagingProgressBar)
    LIB_MESSAGE_ACTION_SENDS(TMessagingProgressBar)
    LIB_MESSAGE_REFERENCE_SENDS(TMessagingProgressBar)

public:
    using TMessagingReferenceAction::TMessagingReferenceAction;
    TMessagingProgressBar(TMsgAction AAction, const QString& AReference)
        : TMessagingReferenceAction(AAction, AReference) {}

    QString Msg;
    int Max = -1;
    int Value = -1; // -1: leave unchanged
    // Empty unless the sender passed one; calling an empty std::function throws, so test it first.
    TProgressCancelAction CancelAction;

    static void SendAction(QObject* Sender, const QString& AReference, TProgressCancelAction ACancelAction,
                           const QString& AMsg) {
        send(Sender, AReference, -1, -1, AMsg, std::move(ACancelAction));
    }
    static void SendAction(QObject* Sender, const QString& AReference, const QString& AMsg) {
        send(Sender, AReference, -1, -1, AMsg, {});
    }
    static void SendAction(QObject* Sender, const QString& AReference, int AMax, int AValue,
                           const QString& AMsg) {
        send(Sender, AReference, AMax, AValue, AMsg, {});
    }
    static void SendAction(QObject* Sender, const QString& AReference, int AValue) {
        send(Sender, AReference, -1, AValue, QString(), {});
    }
    // NoReference is passed because send drops blank references. SendAction(Sender, 200, 50) gives
    // Max 200 and Value 50.
    static void SendAction(QObject* Sender, int AMax, int AValue) {
        send(Sender, QStringLiteral("NoReference"), AMax, AValue, QString(), {});
    }
    static void SendAction(QObject* Sender, int AValue) {
        send(Sender, QStringLiteral("NoReference"), -1, AValue, QString(), {});
    }

private:
    static void send(QObject* Sender, const QString& AReference, int AMax, int AValue, const QString& AMsg,
                     TProgressCancelAction ACancel);
};
