#pragma once

// One of the root's parts that a test's reset makes again: made on first use by its maker and
// kept for the whole process. The one a remake replaces is kept to the end of the process, not
// destroyed, as work a case left running (a write in flight, a check) may still resume on it; a
// QObject one tells no one anything more.

#include <QObject>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
class ParteDaRaiz {
public:
    explicit ParteDaRaiz(std::function<std::unique_ptr<T>()> fazer) : _fazer(std::move(fazer)) {}

    T& operator()() {
        if (!_atual) _atual = _fazer();
        return *_atual;
    }
    // Made yet: a part never asked for is not made just to be looked at.
    T* feita() const { return _atual.get(); }

    void refazer() {
        if (_atual) {
            if constexpr (std::is_base_of_v<QObject, T>)
                QObject::disconnect(_atual.get(), nullptr, nullptr, nullptr);
            _antigas.push_back(std::move(_atual));
        }
        _atual = _fazer();
    }

private:
    std::function<std::unique_ptr<T>()> _fazer;
    std::unique_ptr<T> _atual;
    std::vector<std::unique_ptr<T>> _antigas;
};
