#pragma once
// Record layouts described once: a record's table lists each field as its
// member and byte offset, and that table drives both encode and decode. The
// member's type gives width and signedness (little-endian integers); a
// std::array is its element repeated, a nested record its own table.
//
// A record T has T::kSize and a table found by argument-dependent lookup:
//   constexpr auto fieldsOf(std::type_identity<T>) { return std::tuple{field(&T::A, 0), ...}; }
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

namespace zl {

namespace layout {

template <class V>
struct IsArray : std::false_type {
};
template <class E, size_t N>
struct IsArray<std::array<E, N>> : std::true_type {
};

template <class T>
concept Record = requires
{
    {
        T::kSize
        } -> std::convertible_to<size_t>;
    fieldsOf(std::type_identity<T>{});
};

// Bytes a value of type V takes on the wire.
template <class V>
constexpr size_t wireSize()
{
    if constexpr (std::is_integral_v<V>)
        return sizeof(V);
    else if constexpr (IsArray<V>::value)
        return std::tuple_size_v<V> * wireSize<typename V::value_type>();
    else
        return V::kSize;
}

template <class T, class M>
struct Field {
    static_assert(!std::is_same_v<M, bool>, "a flag is stored as a byte");
    static constexpr size_t width = wireSize<M>();
    M T::*member;
    size_t offset;
};

template <class T, class M>
constexpr Field<T, M> field(M T::*member, size_t offset)
{
    return {member, offset};
}

template <class T>
constexpr auto fields()
{
    return fieldsOf(std::type_identity<T>{});
}

// Where each field lies, in table order: for checking that a table covers
// its record.
struct Span {
    size_t offset;
    size_t width;
};

template <Record T>
constexpr auto spans()
{
    return std::apply(
        [](const auto&... f) {
            return std::array<Span, sizeof...(f)>{Span{f.offset, std::decay_t<decltype(f)>::width}...};
        },
        fields<T>());
}

template <Record T>
void encodeRecord(const T& r, uint8_t* p);
template <Record T>
void decodeRecord(const uint8_t* p, T& r);

template <class V>
void put(const V& v, uint8_t* p)
{
    if constexpr (std::is_integral_v<V>) {
        const auto u = static_cast<std::make_unsigned_t<V>>(v);
        for (size_t i = 0; i < sizeof(V); ++i)
            p[i] = static_cast<uint8_t>(u >> (8 * i));
    } else if constexpr (IsArray<V>::value) {
        constexpr size_t step = wireSize<typename V::value_type>();
        for (size_t i = 0; i < v.size(); ++i)
            put(v[i], p + i * step);
    } else {
        encodeRecord(v, p);
    }
}

template <class V>
void get(const uint8_t* p, V& v)
{
    if constexpr (std::is_integral_v<V>) {
        using U = std::make_unsigned_t<V>;
        U u = 0;
        for (size_t i = 0; i < sizeof(V); ++i)
            u = static_cast<U>(u | static_cast<U>(static_cast<U>(p[i]) << (8 * i)));
        v = static_cast<V>(u);  // two's complement: the sign comes from V
    } else if constexpr (IsArray<V>::value) {
        constexpr size_t step = wireSize<typename V::value_type>();
        for (size_t i = 0; i < v.size(); ++i)
            get(p + i * step, v[i]);
    } else {
        decodeRecord(p, v);
    }
}

template <Record T>
void encodeRecord(const T& r, uint8_t* p)
{
    std::apply([&](const auto&... f) { (put(r.*(f.member), p + f.offset), ...); }, fields<T>());
}

template <Record T>
void decodeRecord(const uint8_t* p, T& r)
{
    std::apply([&](const auto&... f) { (get(p + f.offset, r.*(f.member)), ...); }, fields<T>());
}

}  // namespace layout

// encode writes exactly T::kSize bytes at p; decode reads exactly T::kSize.
template <layout::Record T>
void encode(const T& r, uint8_t* p)
{
    layout::encodeRecord(r, p);
}

template <layout::Record T>
void decode(const uint8_t* p, T& r)
{
    layout::decodeRecord(p, r);
}

// Records in a row, as several requests carry them.
template <layout::Record T, size_t N>
void encode(const std::array<T, N>& a, uint8_t* p)
{
    for (size_t i = 0; i < N; ++i)
        layout::encodeRecord(a[i], p + i * T::kSize);
}

template <layout::Record T, size_t N>
void decode(const uint8_t* p, std::array<T, N>& a)
{
    for (size_t i = 0; i < N; ++i)
        layout::decodeRecord(p + i * T::kSize, a[i]);
}

}  // namespace zl
