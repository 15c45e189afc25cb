#pragma once
// Fixed-size array whose element block is shared by every copy: copies alias,
// nothing is copied on write. Misuse stops the program.
#include "core/ref.h"

#include <QList>
#include <QVector>
#include <QtGlobal>

class QDataStream;

template <typename T> class Array : public RefBase<_Array<T>> {
    using Base = RefBase<_Array<T>>;

public:
    Array() {}
    explicit Array(int n) { create(n); }
    // Elements are left as they come: only for a block that is overwritten whole.
    struct Uninitialized {};
    Array(int n, Uninitialized)
    {
        if (n < 0)
            qFatal("[Array::ctor] can not create array with negative size");
        this->adopt(new _Array<T>(n, typename _Array<T>::Uninitialized()));
    }
    Array(const QList<T>& list)
    {
        create(list.size());
        for (int i = 0; i < list.size(); ++i)
            this->holder->object->data[i] = list.at(i);
    }
    Array(const QVector<T>& vector)
    {
        create(vector.size());
        for (int i = 0; i < vector.size(); ++i)
            this->holder->object->data[i] = vector.at(i);
    }
    Array(const Array& other) : Base(other) {}
    Array& operator=(const Array& other)
    {
        Base::operator=(other);
        return *this;
    }
    ~Array() override {}

    T& operator[](int i) const
    {
        if (!this->holder || i < 0 || i >= this->holder->object->count)
            qFatal("[Array::operator[]] Argument out of range");
        return this->holder->object->data[i];
    }

    int size() const { return this->holder ? this->holder->object->count : 0; }
    T* data() const { return this->holder ? this->holder->object->data : nullptr; }
    bool isNull() const { return !this->holder; }

    // Two handles on one block.
    bool sharesWith(const Array& other) const { return this->holder == other.holder; }

private:
    void create(int n)
    {
        if (n < 0)
            qFatal("[Array::ctor] can not create array with negative size");
        this->adopt(new _Array<T>(n));
    }
};

// Count then elements, 32-bit each, in the stream's byte order.
void writeIntArray(QDataStream& stream, const Array<int>& array);

// A count that is negative or larger than the bytes left marks the stream
// ReadCorruptData and yields a null array, so a damaged file cannot stop the program.
Array<int> readIntArray(QDataStream& stream);
