#pragma once
#include <cstdint>

// Hearts (lives) and their timed recharge; the countdown is class-wide because the saved quit state restores it.
class HeartRechargeManager {
public:
    static inline std::int32_t m_RechargeRemainTime = 0;
};
