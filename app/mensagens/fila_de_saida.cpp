#include "mensagens/fila_de_saida.h"

#include <algorithm>
#include <coroutine>
#include <memory>
#include <vector>

// A place's mark. It passes once it is done (left or given up) and the one before it passed;
// then whoever waits on it resumes at once, in this same turn of the loop, and so does the line
// behind it.
class MarcoDaFila : public std::enable_shared_from_this<MarcoDaFila> {
public:
    struct Espera {
        std::shared_ptr<MarcoDaFila> marco;
        std::coroutine_handle<> quem;
        bool await_ready() const noexcept { return !marco || marco->passou; }
        void await_suspend(std::coroutine_handle<> h) {
            quem = h;
            marco->esperas.push_back(this);
        }
        void await_resume() const noexcept {}
        // A waiting coroutine destroyed before its turn is never resumed.
        ~Espera() {
            if (marco) std::erase(marco->esperas, this);
        }
    };

    bool passou = false;
    bool pronta = false;
    std::shared_ptr<MarcoDaFila> anterior;
    std::weak_ptr<MarcoDaFila> seguinte;
    std::vector<Espera*> esperas;

    void conferir() {
        if (passou || !pronta || (anterior && !anterior->passou)) return;
        // Whoever held this mark may let it go while the line behind it moves.
        const std::shared_ptr<MarcoDaFila> eu = shared_from_this();
        passou = true;
        anterior.reset();
        while (!esperas.empty()) {
            Espera* e = esperas.front();
            esperas.erase(esperas.begin());
            e->quem.resume();
        }
        if (const std::shared_ptr<MarcoDaFila> s = seguinte.lock()) s->conferir();
    }
};

FilaDeSaida::Vez::Vez(std::shared_ptr<MarcoDaFila> anterior, std::shared_ptr<MarcoDaFila> propria)
    : _anterior(std::move(anterior)), _propria(std::move(propria)) {}

FilaDeSaida::Vez::~Vez() {
    passar();
}

QCoro::Task<> FilaDeSaida::Vez::aguardar() const {
    const std::shared_ptr<MarcoDaFila> anterior = _anterior;
    co_await MarcoDaFila::Espera{anterior, {}};
}

void FilaDeSaida::Vez::passar() {
    if (!_propria) return;
    const std::shared_ptr<MarcoDaFila> propria = std::move(_propria);
    _anterior.reset();
    propria->pronta = true;
    propria->conferir();
}

FilaDeSaida::Vez FilaDeSaida::entrar() {
    auto propria = std::make_shared<MarcoDaFila>();
    std::shared_ptr<MarcoDaFila> anterior = std::move(_ultima);
    if (anterior && anterior->passou) anterior.reset();
    propria->anterior = anterior;
    if (anterior) anterior->seguinte = propria;
    _ultima = propria;
    return Vez(std::move(anterior), std::move(propria));
}
