/*
 * Checks shared ownership through Ref and Array: the object goes exactly once, with its last
 * owning handle, and copies of an array share one block of elements. The test objects count their
 * destruction into integers held by the test, which exposes both early and repeated deletion. The
 * remaining tests cover the fatal bounds checks and the byte layout of an integer array in a
 * stream, including the refusal of damaged counts.
 */
#include "core/array.h"
#include "core/ref.h"

#include <QBuffer>
#include <QDataStream>
#include <QThread>
#include <QVector>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The counter is only pointed to, so it must outlive every handle. That is why each test declares
// it before its handles.
struct Tracked {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    virtual ~Tracked() { ++*deaths; }
    int* deaths;
};

// Has a counter of its own because the base destructor runs in either case. Only this one shows
// that the whole object was destroyed.
struct DerivedTracked : Tracked {
    DerivedTracked(int* deaths, int* derivedDeaths) : Tracked(deaths), derivedDeaths(derivedDeaths) {}
    ~DerivedTracked() override { ++*derivedDeaths; }
    int* derivedDeaths;
};

// A handle stored inside the object it keeps alive.
struct SelfHolder {
    explicit SelfHolder(int* deaths) : deaths(deaths) {}
    ~SelfHolder() { ++*deaths; }
    Ref<SelfHolder> next;
    int* deaths;
};

QByteArray hex(const QByteArray& b)
{
    return b.toHex(' ');
}

} // namespace

TEST(Ref, LastOfTwoOwningCopiesDeletesOnce)
{
    int deaths = 0;
    {
        Ref<Tracked> a(new Tracked(&deaths));
        {
            Ref<Tracked> b = a;
            EXPECT_EQ(a.refCount(), 2);
            EXPECT_EQ(b.get(), a.get());
        }
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(a.refCount(), 1);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, NonOwningHandleLeavesObjectAlive)
{
    int deaths = 0;
    Tracked object(&deaths);
    {
        // With false the handle does not own its object. The object lives on the stack here, so a
        // delete by the handle or its copy would be an error.
        Ref<Tracked> borrowed(&object, false);
        Ref<Tracked> copy = borrowed;
        EXPECT_EQ(copy.get(), &object);
    }
    EXPECT_EQ(deaths, 0);
}

TEST(Ref, NullPointerAndNullHandle)
{
    Ref<Tracked> none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(none.refCount(), 0);

    Ref<Tracked> wrapped(nullptr);
    EXPECT_TRUE(wrapped.isNull());
    EXPECT_EQ(wrapped.refCount(), 1); // a holder exists even for null

    Ref<Tracked> copy = none;
    EXPECT_TRUE(copy.isNull());
}

TEST(Ref, AssignmentKeepsObjectAliveInAliasingCases)
{
    int deaths = 0;
    Ref<Tracked> a(new Tracked(&deaths));
    Ref<Tracked>& alias = a;
    // If the assignment released its left side before taking the right, the count would fall from
    // 1 to 0 and the object would be deleted under its own handle.
    a = alias; // self-assignment with count 1
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a.refCount(), 1);

    Ref<Tracked> b = a;
    // Both handles already share one holder, so the count goes up and down once and stays at 2.
    a = b; // same holder
    EXPECT_EQ(a.refCount(), 2);
    EXPECT_EQ(deaths, 0);

    int otherDeaths = 0;
    Ref<Tracked> c(new Tracked(&otherDeaths));
    c = a; // releases the old object
    EXPECT_EQ(otherDeaths, 1);
    // The three owners are a, b and c.
    EXPECT_EQ(a.refCount(), 3);
}

TEST(Ref, AssignFromHandleInsideReleasedObject)
{
    int deaths = 0;
    Ref<SelfHolder> outer(new SelfHolder(&deaths));
    // The outer handle owns the first object, and that object's member is the only owner of the
    // second.
    outer->next = Ref<SelfHolder>(new SelfHolder(&deaths));
    // The right side lives inside the object that the assignment releases.
    outer = outer->next;
    // Only the first object has died. The second must have been taken before the first was
    // released, since releasing it destroys the handle being read.
    EXPECT_EQ(deaths, 1);
    ASSERT_FALSE(outer.isNull());
    EXPECT_EQ(outer.refCount(), 1);
}

TEST(Ref, DeletesThroughVirtualDestructor)
{
    int deaths = 0, derived = 0;
    {
        Ref<Tracked> base(new DerivedTracked(&deaths, &derived));
    }
    EXPECT_EQ(derived, 1);
    EXPECT_EQ(deaths, 1);
}

TEST(Ref, ConcurrentCopiesCountExactly)
{
    int deaths = 0;
    Ref<Tracked> shared(new Tracked(&deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The capture is by value, so each thread owns a handle of its own, which is gone once the
        // thread has been joined.
        threads.emplace_back([shared] {
            for (int i = 0; i < 20000; ++i) {
                // Each round takes and drops two references, 160000 over the four threads. A
                // single lost update would leave the final count different from 1.
                Ref<Tracked> c = shared;
                Ref<Tracked> d;
                d = c;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(shared.refCount(), 1);
    EXPECT_EQ(deaths, 0);
}

TEST(Array, SizesAndValueInitialisation)
{
    Array<int> empty(0);
    EXPECT_EQ(empty.size(), 0);
    EXPECT_NE(empty.data(), nullptr); // storage for one element exists
    EXPECT_FALSE(empty.isNull());

    Array<int> three(3);
    EXPECT_EQ(three.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(three[i], 0);
    Array<Ref<Tracked>> handles(2);
    EXPECT_TRUE(handles[1].isNull());

    // A default-constructed array has no block at all, unlike an array made with size 0.
    Array<int> null;
    EXPECT_EQ(null.size(), 0);
    EXPECT_EQ(null.data(), nullptr);
}

TEST(Array, CopiesAliasOneBlock)
{
    Array<int> a(3);
    Array<int> b;
    b = a;
    b[0] = 5;
    EXPECT_EQ(a[0], 5);
    a[2] = 7;
    EXPECT_EQ(b[2], 7);
    EXPECT_TRUE(a.sharesWith(b));
    EXPECT_EQ(a.refCount(), 2);
    {
        Array<int> c(a);
        EXPECT_EQ(a.refCount(), 3);
    }
    EXPECT_EQ(a.refCount(), 2);
}

TEST(Array, ElementHandlesReleasedWithBlock)
{
    int deaths = 0;
    Ref<Tracked> r(new Tracked(&deaths));
    {
        Array<Ref<Tracked>> a(2);
        a[0] = r;
        a[1] = r;
        // The local handle and the two elements make three. The alias below copies the block's
        // handle and not the elements, so it adds nothing to this count.
        EXPECT_EQ(r.refCount(), 3);
        Array<Ref<Tracked>> alias = a;
    }
    EXPECT_EQ(r.refCount(), 1);
    EXPECT_EQ(deaths, 0);
}

TEST(Array, FromContainersCopiesElements)
{
    QList<int> list{7, 8, 9};
    Array<int> fromList(list);
    // Changed after the copy, so the 7 expected below shows that the array has its own elements.
    list[0] = 100;
    ASSERT_EQ(fromList.size(), 3);
    EXPECT_EQ(fromList[0], 7);
    EXPECT_EQ(fromList[1], 8);
    EXPECT_EQ(fromList[2], 9);

    Array<int> fromVector(QVector<int>{1, 2});
    ASSERT_EQ(fromVector.size(), 2);
    EXPECT_EQ(fromVector[1], 2);

    // Without the extra parentheses this line would declare a function.
    Array<int> none((QList<int>()));
    EXPECT_EQ(none.size(), 0);
    EXPECT_FALSE(none.isNull());
}

using ArrayDeathTest = ::testing::Test;

TEST_F(ArrayDeathTest, FatalMessages)
{
    // The statement runs in a child process, so the arrays here stay as they are. The message is a
    // regular expression, hence the escaped brackets.
    EXPECT_DEATH({ Array<int> a(-1); }, "\\[Array::ctor\\] can not create array with negative size");
    Array<int> three(3);
    EXPECT_EQ(&three[2], three.data() + 2);
    EXPECT_DEATH(three[3] = 1, "\\[Array::operator\\[\\]\\] Argument out of range");
    EXPECT_DEATH(three[-1] = 1, "\\[Array::operator\\[\\]\\] Argument out of range");
    Array<int> empty(0);
    // The block has room for one element, yet index 0 is refused: the check goes by the size and
    // not by the storage.
    EXPECT_DEATH(empty[0] = 1, "Argument out of range");
    Array<int> null;
    EXPECT_DEATH(null[0] = 1, "Argument out of range");
}

TEST(IntArrayStream, BigEndianBytesAndRoundTrip)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        Array<int> a(QList<int>{1, -2, 3});
        writeIntArray(out, a);
    }
    // The count comes first, then the elements, each as four bytes with the highest first. -2 is
    // ff ff ff fe in two's complement.
    EXPECT_EQ(hex(bytes), QByteArray("00 00 00 03 00 00 00 01 ff ff ff fe 00 00 00 03"));

    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    Array<int> back = readIntArray(in);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[1], -2);
    EXPECT_EQ(back[2], 3);
    EXPECT_EQ(in.status(), QDataStream::Ok);
}

TEST(IntArrayStream, EmptyAndLittleEndian)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        writeIntArray(out, Array<int>(0));
    }
    EXPECT_EQ(hex(bytes), QByteArray("00 00 00 00"));
    QDataStream in(bytes);
    Array<int> back = readIntArray(in);
    // A stored count of zero gives an empty array and not a null one, because null stands for
    // refused data.
    EXPECT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), 0);

    QByteArray le;
    {
        QDataStream out(&le, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        writeIntArray(out, Array<int>(QList<int>{258}));
    }
    // The stream's byte order applies to the count as well as the elements. 258 is 0x0102, so its
    // low byte 02 comes first.
    EXPECT_EQ(hex(le), QByteArray("01 00 00 00 02 01 00 00"));
}

TEST(IntArrayStream, DamagedCountsAreRefused)
{
    // The rows hold a count of -1, a count of 2 followed by only one integer, a count near the
    // largest int with four bytes behind it, and two bytes where the count needs four.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"negative count", QByteArray::fromHex("ffffffff")},
        {"count beyond the data", QByteArray::fromHex("0000000200000001")},
        {"huge count", QByteArray::fromHex("7fffffff00000001")},
        {"short count", QByteArray::fromHex("0000")},
    };
    for (const Case& c : cases) {
        QDataStream in(c.bytes);
        Array<int> a = readIntArray(in);
        // The caller can see the refusal twice, in the null array and in the stream's status.
        EXPECT_TRUE(a.isNull()) << c.name;
        EXPECT_NE(in.status(), QDataStream::Ok) << c.name;
    }
}
