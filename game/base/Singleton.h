#pragma once
// Plain singletons: created on first access of Instance() and kept for the whole process.

class ISingleton {
 public:
  virtual ~ISingleton() = default;
};

template <class T>
class Singleton : public ISingleton {
 public:
  static T& Instance() {
    static T* instance = new T();  // never destroyed: lives until the process ends
    return *instance;
  }
};
