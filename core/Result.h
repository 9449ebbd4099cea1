#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// Why something could not be done, in words for whoever reads them: German where
// a user sees it, as everywhere in the program.
struct Failure
{
    QString reason;
};

// What an operation that can fail gives back: its value, or the Failure. The one
// way the program reports a failure, so that every caller reads it alike.
template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool isOk() const { return m_state.index() == 0; }
    explicit operator bool() const { return isOk(); }

    T& operator*() { return std::get<0>(m_state); }
    const T& operator*() const { return std::get<0>(m_state); }
    T* operator->() { return &std::get<0>(m_state); }
    const T* operator->() const { return &std::get<0>(m_state); }

    // Empty when the operation succeeded.
    QString reason() const { return isOk() ? QString() : std::get<1>(m_state).reason; }

private:
    std::variant<T, Failure> m_state;
};

template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool isOk() const { return !m_failure; }
    explicit operator bool() const { return isOk(); }
    QString reason() const { return m_failure ? m_failure->reason : QString(); }

private:
    std::optional<Failure> m_failure;
};
