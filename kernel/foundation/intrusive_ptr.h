#pragma once
// Intrusive reference counting: the count lives in the shared object, the
// owners hold Kelo::intrusive_ptr values.
#include <atomic>
#include <cstdint>
#include <utility>

namespace Kelo {

// Truth-test type of pointer-like classes: they convert to a pointer to this
// class's member, which tests as a condition but never becomes a number.
class explicit_bool {
public:
    void true_value() const {}
};
using explicit_bool_type = void (explicit_bool::*)() const;

inline explicit_bool_type make_explicit_bool(bool value) {
    return value ? &explicit_bool::true_value : nullptr;
}

// Base of every counted object; T is the class whose count this is. A count
// of -1 marks an object that is owned elsewhere and never deleted through its
// holders. The sign is fixed at construction, so reading it unlocked is safe.
template <class T>
class reference_counter_impl {
public:
    std::int32_t get_ref_count() const { return m_count.load(std::memory_order_relaxed); }

    void add_ref() const {
        if (m_count.load(std::memory_order_relaxed) >= 0)
            m_count.fetch_add(1, std::memory_order_relaxed);
    }

    void release_ref() const {
        if (m_count.load(std::memory_order_relaxed) <= 0)
            return;  // not counted, or never handed out: a release never deletes it
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            const_cast<reference_counter_impl*>(this)->delete_self();
    }

protected:
    reference_counter_impl() : m_count(0) {}
    explicit reference_counter_impl(bool not_counted) : m_count(not_counted ? -1 : 0) {}
    ~reference_counter_impl() = default;

    void delete_self() { delete static_cast<T*>(this); }

private:
    reference_counter_impl(const reference_counter_impl&) = delete;
    reference_counter_impl& operator=(const reference_counter_impl&) = delete;

    mutable std::atomic<std::int32_t> m_count;
};

template <class T>
class intrusive_ptr {
public:
    using element_type = T;

    intrusive_ptr() noexcept = default;
    intrusive_ptr(T* p, bool add_reference = true) : m_p(p) {
        if (m_p && add_reference) m_p->add_ref();
    }
    intrusive_ptr(const intrusive_ptr& other) : m_p(other.m_p) {
        if (m_p) m_p->add_ref();
    }
    template <class U>
    intrusive_ptr(const intrusive_ptr<U>& other) : m_p(other.get()) {
        if (m_p) m_p->add_ref();
    }
    intrusive_ptr(intrusive_ptr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~intrusive_ptr() {
        if (m_p) m_p->release_ref();
    }

    intrusive_ptr& operator=(const intrusive_ptr& other) { return assign(other.m_p); }
    intrusive_ptr& operator=(T* p) { return assign(p); }
    intrusive_ptr& operator=(intrusive_ptr&& other) noexcept {
        if (other.m_p == m_p)
            return *this;  // same object: the source keeps its reference
        T* old = m_p;
        m_p = nullptr;
        if (old) old->release_ref();
        m_p = other.m_p;
        other.m_p = nullptr;
        return *this;
    }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }

    // Hands the reference to the caller; the holder becomes null.
    T* release() noexcept {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void swap(intrusive_ptr& other) noexcept { std::swap(m_p, other.m_p); }

    bool operator!() const noexcept { return m_p == nullptr; }
    operator explicit_bool_type() const noexcept { return make_explicit_bool(m_p != nullptr); }

private:
    intrusive_ptr& assign(T* p) {
        if (p == m_p)
            return *this;
        if (p) p->add_ref();  // first, so that assigning an object it owns stays safe
        T* old = m_p;
        m_p = p;
        if (old) old->release_ref();
        return *this;
    }

    T* m_p = nullptr;
};

template <class T, class U>
bool operator==(const intrusive_ptr<T>& a, const intrusive_ptr<U>& b) noexcept { return a.get() == b.get(); }
template <class T, class U>
bool operator==(const intrusive_ptr<T>& a, U* b) noexcept { return a.get() == b; }
template <class T>
bool operator==(const intrusive_ptr<T>& a, std::nullptr_t) noexcept { return a.get() == nullptr; }
template <class T, class U>
bool operator<(const intrusive_ptr<T>& a, const intrusive_ptr<U>& b) noexcept { return a.get() < b.get(); }

template <class T>
void swap(intrusive_ptr<T>& a, intrusive_ptr<T>& b) noexcept { a.swap(b); }

}  // namespace Kelo
