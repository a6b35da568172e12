#pragma once
// The assimilation controller: data-assimilation objects updated once per
// calculation step, before the controller advances. Owned by the controller.

#include <cstdint>
#include <memory>
#include <vector>

namespace Flowcore {

class CBaseAssim {
public:
    virtual ~CBaseAssim() = default;
    virtual void Update(double t) = 0;
    virtual uint8_t GetKind() const = 0;
    virtual int GetId() const = 0;
    virtual void SetId(int id) = 0;
};

class CAssimCtrl {
public:
    // Appends the object and gives it its index as id.
    template <class T>
    T* Register(std::unique_ptr<T> obj)
    {
        T* raw = obj.get();
        objects.push_back(std::move(obj));
        raw->SetId(static_cast<int>(objects.size()) - 1);
        return raw;
    }

    std::vector<std::unique_ptr<CBaseAssim>> objects;
};

}  // namespace Flowcore
