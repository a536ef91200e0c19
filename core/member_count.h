// How many members an aggregate has, for compile-time checks that a list of
// its members misses none: the longest brace list that initialises it.
#pragma once

#include <cstddef>

namespace tolvane {

namespace member_count {

// Converts to any member's type; only ever named in unevaluated brace lists.
struct AnyMember {
    template <typename T>
    operator T() const;
};

} // namespace member_count

template <typename Aggregate, typename... Members>
[[nodiscard]] consteval std::size_t MemberCount()
{
    using member_count::AnyMember;
    if constexpr (requires { Aggregate{Members{}..., AnyMember{}}; }) {
        return MemberCount<Aggregate, Members..., AnyMember>();
    } else {
        return sizeof...(Members);
    }
}

// No member named twice, so that a list's length counts the members it names.
template <typename List>
[[nodiscard]] consteval bool Distinct(const List& members)
{
    for (std::size_t i = 0; i < members.size(); ++i) {
        for (std::size_t j = i + 1; j < members.size(); ++j) {
            if (members[i] == members[j]) {
                return false;
            }
        }
    }
    return true;
}

} // namespace tolvane
