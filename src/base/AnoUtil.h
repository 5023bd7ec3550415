#pragma once
// Three tiny helpers used inside the framework. ReadByteBuffer shares one buffer: one thread at a
// time.
#include <istream>
#include <vector>

namespace rk {

class AnoUtil {
public:
    static inline char oneByteArray[1] = {0};

    // The next byte of the stream (0 to 255), or -1 when the stream gives none.
    static int ReadByteBuffer(std::istream& stream) {
        if (!stream.read(oneByteArray, 1)) return -1;
        return static_cast<unsigned char>(oneByteArray[0]);
    }

    // A new list with the same elements in the same order.
    template <class T>
    static std::vector<T> Copy(const std::vector<T>& list) {
        return list;
    }

    // Removes and returns the last element; T's default value for an empty list.
    template <class T>
    static T Pop(std::vector<T>& list) {
        if (list.empty()) return T{};
        T last = std::move(list.back());
        list.pop_back();
        return last;
    }
};

}  // namespace rk
