/*
 * Keeps the listeners in a map by message class and calls them on the sending thread. SendMessage
 * copies the list under the manager's lock and releases it before the first call, so a listener
 * may subscribe, unsubscribe or send in turn. Removal therefore has a second step: it waits on the
 * subscription's own mutex and clears active, which is checked before each call from a copied
 * list.
 */
#include "Lib/Messaging.h"

#include <QMutex>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct Subscription {
    int id = 0;
    TMessageListener listener;
    std::atomic<bool> active{true};
    // Held while the listener runs, so that ending a subscription waits for a running call.
    std::recursive_mutex calling;
    QMetaObject::Connection contextWatch;
};

} // namespace

struct TMessageManager::Impl {
    mutable std::mutex lock;
    std::map<std::type_index, std::vector<std::shared_ptr<Subscription>>> subs;
    int nextId = 1;

    // The manager's lock is released before the wait, since the running listener may need it to
    // finish. The mutex calling is recursive, so a listener can end its own subscription from
    // within its call.
    void remove(std::type_index cls, int id) {
        std::shared_ptr<Subscription> s;
        {
            std::lock_guard g(lock);
            auto it = subs.find(cls);
            if (it == subs.end()) return;
            auto& v = it->second;
            for (auto i = v.begin(); i != v.end(); ++i)
                if ((*i)->id == id) {
                    s = *i;
                    v.erase(i);
                    break;
                }
        }
        if (!s) return;
        QObject::disconnect(s->contextWatch);
        std::lock_guard wait(s->calling);
        s->active = false;
    }
};

TMessageManager::TMessageManager() : d(std::make_unique<Impl>()) {}

TMessageManager& TMessageManager::DefaultManager() {
    static TMessageManager m;
    return m;
}

int TMessageManager::SubscribeToMessage(std::type_index AClass, TMessageListener AListener,
                                        const QObject* AContext) {
    auto s = std::make_shared<Subscription>();
    s->listener = std::move(AListener);
    {
        std::lock_guard g(d->lock);
        s->id = d->nextId++;
        d->subs[AClass].push_back(s);
    }
    // The watch runs on the thread that destroys the context and holds a plain pointer to Impl, so
    // the manager has to outlive the context.
    if (AContext) {
        const int id = s->id;
        Impl* impl = d.get();
        s->contextWatch = QObject::connect(AContext, &QObject::destroyed,
                                           [impl, AClass, id]() { impl->remove(AClass, id); });
    }
    return s->id;
}

void TMessageManager::Unsubscribe(std::type_index AClass, int AId, bool AImmediate) {
    // A deferred removal ends the calls at once as well; the entry itself goes right away.
    (void)AImmediate;
    d->remove(AClass, AId);
}

void TMessageManager::SendMessage(QObject* Sender, std::unique_ptr<TMessageBase> AMessage) {
    if (!AMessage) return;
    const TMessageBase& m = *AMessage;
    std::vector<std::shared_ptr<Subscription>> targets;
    {
        std::lock_guard g(d->lock);
        // The dynamic type of the message is the key, so listeners of a base class are not called.
        auto it = d->subs.find(std::type_index(typeid(m)));
        if (it != d->subs.end()) targets = it->second;
    }
    for (const auto& s : targets) {
        std::lock_guard call(s->calling);
        if (s->active) s->listener(Sender, m);
    }
}

int TMessageManager::SubscriberCount(std::type_index AClass) const {
    std::lock_guard g(d->lock);
    auto it = d->subs.find(AClass);
    return it == d->subs.end() ? 0 : static_cast<int>(it->second.size());
}

// A blank reference sends nothing, which is why the overloads without one pass a fixed text.
void TMessagingProgressBar::send(QObject* Sender, const QString& AReference, int AMax, int AValue,
                                 const QString& AMsg, TProgressCancelAction ACancel) {
    if (AReference.trimmed().isEmpty()) return;
    auto m = std::make_unique<TMessagingProgressBar>(TMsgAction::maNone, AReference);
    m->Max = AMax;
    m->Value = AValue;
    m->Msg = AMsg;
    m->CancelAction = std::move(ACancel);
    TMessageManager::DefaultManager().SendMessage(Sender, std::move(m));
}
