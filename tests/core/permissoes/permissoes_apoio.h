#pragma once

// The fixture of the permission tests: a real settings store on a temporary file with a
// local account, the manual clock, a fresh permission service, and a stand-in for the
// person that records every prompt and answers from a script (or holds it open).

#include "apoio/permissoes_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace permissoes_teste {

using apoio::aguardar;
using apoio::preferir;

// The person at the prompt: each answer is taken from the front of `respostas` (no when
// empty); with `segurar` set, the prompt stays open until `soltar` answers it.
struct Pessoa {
    struct Pergunta {
        Capacidade capacidade;
        // The request with its kind and reason in front (PedidoDeAutorizacao::descricao).
        QString texto;
        PedidoDeAutorizacao pedido;
    };
    QList<Pergunta> perguntas;
    QList<std::pair<QString, QString>> edicoes;
    std::deque<bool> respostas;
    bool segurar = false;
    std::shared_ptr<SinalDeFim> liberada;
    bool respostaSegurada = false;
    // Runs while a prompt is open (a change of account, a reload…).
    std::function<void()> durante;

    void instalar() {
        apoio::pedidosDeTeste().autorizacao = [this](Zona, Capacidade c, PedidoDeAutorizacao pedido) {
            perguntas << Pergunta{c, pedido.descricao(), pedido};
            return responder();
        };
        apoio::pedidosDeTeste().edicao = [this](Zona, QString caminho, QString previa) {
            edicoes << std::pair{caminho, previa};
            return responder();
        };
    }
    void soltar(bool resposta) {
        respostaSegurada = resposta;
        if (liberada) liberada->completar();
    }

private:
    QCoro::Task<bool> responder() {
        if (durante) durante();
        if (segurar) {
            liberada = std::make_shared<SinalDeFim>();
            const auto sinal = liberada;
            co_await sinal->aguardar();
            co_return respostaSegurada;
        }
        if (respostas.empty()) co_return false;
        const bool r = respostas.front();
        respostas.pop_front();
        co_return r;
    }
};

class PermissoesTeste : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::abrirStoreDeTeste();
        aguardar(servicos::store().setContaLocal(QStringLiteral(" Ana@Exemplo.com ")));
        apoio::reiniciarPermissoes();
        objetosDaRaiz().refazerProjetosParaTeste();
    }
    void TearDown() override {
        apoio::reiniciarPermissoes();
        objetosDaRaiz().refazerProjetosParaTeste();
        relogio::RelogioManual::desinstalar();
    }

    static Permissoes& p() { return servicos::permissoes(); }
    // A zone bound to a project of the current owner.
    static Zona noProjeto(const QString& projeto) {
        Zona z;
        z.donoDasPermissoes = servicos::store().donoDasPermissoes();
        z.projetoDasPermissoes = projeto;
        return z;
    }
    static std::optional<QString> preferencia(const QString& chave) {
        return servicos::store().preferencias().lerTexto(chave);
    }
    // The decision words of the history, newest first.
    static QStringList decisoes(const Zona& zona = Zona{}) {
        QStringList d;
        for (const RegistroDePermissao& r : p().historico(zona))
            d << r.decisao;
        return d;
    }
};

} // namespace permissoes_teste
