// Base of classes that must not be copied (singletons, threads, synchronisation objects).
#pragma once

namespace JQZ_ORVO {

class Non_Copyable {
protected:
    Non_Copyable() = default;
    ~Non_Copyable() = default;

public:
    Non_Copyable(const Non_Copyable&) = delete;
    Non_Copyable& operator=(const Non_Copyable&) = delete;
};

} // namespace JQZ_ORVO
