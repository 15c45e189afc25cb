#pragma once
// Counted handles shared by every subsystem. Copies share one control block;
// counts change atomically because loading jobs copy handles the GUI thread holds.
// The holder keeps the deleter chosen where the object was wrapped, so a class
// may hold a Ref to a type it only forward-declares.
#include <QAtomicInt>
#include <type_traits>

template <typename T> class RefHolder {
public:
    using Deleter = void (*)(T*);

    RefHolder(T* object, bool owner, Deleter deleter) : object(object), count(0), owner(owner), deleter(deleter) {}

    void acquire() { count.ref(); }

    // Returns the count after the decrement; frees the holder (and an owned
    // object) when it reaches 0.
    int release()
    {
        const int now = count.fetchAndAddOrdered(-1) - 1;
        if (now == 0) {
            if (owner && object)
                deleter(object);
            delete this;
        }
        return now;
    }

    int refCount() const { return count.loadAcquire(); }

    T* object;
    QAtomicInt count;
    bool owner;
    Deleter deleter;

    // Deletes through the virtual destructor when T has one.
    static void deleteObject(T* p) { delete p; }
};

template <typename T> class Ref {
public:
    Ref() : holder(nullptr) {}
    explicit Ref(T* object, bool owner = true) : holder(new RefHolder<T>(object, owner, &RefHolder<T>::deleteObject))
    {
        holder->acquire();
    }
    Ref(const Ref& other) : holder(other.holder)
    {
        if (holder)
            holder->acquire();
    }
    ~Ref()
    {
        if (holder)
            holder->release();
    }

    Ref& operator=(const Ref& other)
    {
        // Raise the new count first so self-assignment and aliasing stay alive.
        RefHolder<T>* h = other.holder;
        if (h)
            h->acquire();
        RefHolder<T>* old = holder;
        holder = h;
        if (old)
            old->release();
        return *this;
    }

    T* get() const { return holder ? holder->object : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool isNull() const { return !holder || !holder->object; }

    // Number of handles sharing the holder; 0 for a handle without one.
    int refCount() const { return holder ? holder->refCount() : 0; }

    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator!=(const Ref& other) const { return get() != other.get(); }

private:
    RefHolder<T>* holder;
};

template <typename X> class RefBase {
public:
    RefBase() : holder(nullptr) {}
    RefBase(const RefBase& other) : holder(other.holder)
    {
        if (holder)
            holder->acquire();
    }
    virtual ~RefBase()
    {
        if (holder)
            holder->release();
        holder = nullptr;
    }

    RefBase& operator=(const RefBase& other)
    {
        RefHolder<X>* h = other.holder;
        if (h)
            h->acquire();
        RefHolder<X>* old = holder;
        holder = h;
        if (old)
            old->release();
        return *this;
    }

    int refCount() const { return holder ? holder->refCount() : 0; }

protected:
    // Takes a fresh holder that owns its object.
    void adopt(X* object)
    {
        auto* h = new RefHolder<X>(object, true, &RefHolder<X>::deleteObject);
        h->acquire();
        RefHolder<X>* old = holder;
        holder = h;
        if (old)
            old->release();
    }

    RefHolder<X>* holder;
};

template <typename T> class _Array {
public:
    explicit _Array(int n) : data(new T[n > 0 ? n : 1]()), count(n) {}
    // For blocks the caller overwrites whole: skips the zero fill.
    struct Uninitialized {};
    _Array(int n, Uninitialized) : data(new T[n > 0 ? n : 1]), count(n) {}
    virtual ~_Array() { delete[] data; }
    _Array(const _Array&) = delete;
    _Array& operator=(const _Array&) = delete;

    T* data;
    int count;
};
