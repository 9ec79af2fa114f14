#pragma once

// What the tests answer for the person when a terminal asks about a server: named on the root's
// host as the window's start names its own.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/terminal/terminal.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <vector>

namespace apoio {

// Each answer left empty is nobody there to ask that question.
class PerguntasDeTeste final : public PerguntasDosTerminais {
public:
    std::function<QCoro::Task<bool>(DesafioDeIdentidade)> identidade;
    std::function<QCoro::Task<bool>(Servidor)> casa;
    std::function<QCoro::Task<bool>(Servidor)> arquivo;

    bool responde(PerguntaDoTerminal pergunta) const override {
        switch (pergunta) {
        case PerguntaDoTerminal::identidade:
            return bool(identidade);
        case PerguntaDoTerminal::casa:
            return bool(casa);
        case PerguntaDoTerminal::arquivo:
            return bool(arquivo);
        }
        return false;
    }
    // Each answers through a copy: a case may put another answer while this one waits.
    QCoro::Task<bool> confiarNaIdentidade(DesafioDeIdentidade desafio) override {
        const auto resposta = identidade;
        if (!resposta) co_return false;
        co_return co_await resposta(std::move(desafio));
    }
    QCoro::Task<bool> permitirCasa(Servidor servidor) override {
        const auto resposta = casa;
        if (!resposta) co_return false;
        co_return co_await resposta(std::move(servidor));
    }
    QCoro::Task<bool> permitirArquivo(Servidor servidor) override {
        const auto resposta = arquivo;
        if (!resposta) co_return false;
        co_return co_await resposta(std::move(servidor));
    }
};

// The ones named on the root's host now; named on the first call, and again when another
// start named others. Those replaced are kept, since a question may still be waiting on them.
inline PerguntasDeTeste& perguntasDosTerminais() {
    static std::vector<std::unique_ptr<PerguntasDeTeste>> feitas;
    ObjetosDaRaiz& raiz = objetosDaRaiz();
    if (feitas.empty() || raiz.perguntasDosTerminais() != feitas.back().get()) {
        feitas.push_back(std::make_unique<PerguntasDeTeste>());
        raiz.definirPerguntasDosTerminais(feitas.back().get());
    }
    return *feitas.back();
}

} // namespace apoio
