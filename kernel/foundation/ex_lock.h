#pragma once
// Critical sections and the scoped guards that take them.
#include <mutex>

namespace Kelo {

// A recursive mutual-exclusion lock: a thread that holds it may enter again
// and must leave once per entry. (A spin count has no meaning here.)
class critical_section {
public:
    critical_section() = default;
    critical_section(const critical_section&) = delete;
    critical_section& operator=(const critical_section&) = delete;

    void enter() { m_mutex.lock(); }
    bool try_enter() { return m_mutex.try_lock(); }
    void leave() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Scoped guard: enters the object's critical section for its lifetime.
class ex_lock {
public:
    // The lock a class holds as a member; entered only through the guards.
    class object {
    public:
        object() = default;
        object(const object&) = delete;
        object& operator=(const object&) = delete;

    private:
        friend class ex_lock;
        friend class ex_try_lock;
        void lock() { m_cs.enter(); }
        bool try_lock() { return m_cs.try_enter(); }
        void unlock() { m_cs.leave(); }

        critical_section m_cs;
    };

    explicit ex_lock(object& obj) : m_obj(obj) { m_obj.lock(); }
    ~ex_lock() { m_obj.unlock(); }
    ex_lock(const ex_lock&) = delete;
    ex_lock& operator=(const ex_lock&) = delete;

private:
    object& m_obj;
};

// Scoped guard that does not wait: tests true when it entered.
class ex_try_lock {
public:
    explicit ex_try_lock(ex_lock::object& obj) : m_obj(obj), m_locked(obj.try_lock()) {}
    ~ex_try_lock() {
        if (m_locked) m_obj.unlock();
    }
    ex_try_lock(const ex_try_lock&) = delete;
    ex_try_lock& operator=(const ex_try_lock&) = delete;

    explicit operator bool() const { return m_locked; }

private:
    ex_lock::object& m_obj;
    bool m_locked;
};

}  // namespace Kelo
