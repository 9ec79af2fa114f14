// A task registry built on a host of its own: the person's controls of a worker (pause, resume,
// guidance, stop) and its delegation reach that host's workers only, never the root's; a
// control those workers do not answer, or answer with a no, leaves the worker as it was; the
// account's conversations and the end of a worker are that host's too.

#include "apoio/agentes_de_teste.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/tarefas/tarefas.h"
#include "data/store.h"

#include <QDir>
#include <QStringList>
#include <memory>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;
using models::EstadoTarefa;

namespace {

class ControlesDoTrabalhador : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_s));
        QDir(Tarefas::pastaDasTarefas()).removeRecursively();
        anfitriao.trabalhadores = &trabalhadores;
        // The root's workers record what reaches them: nothing of this registry ever should.
        apoio::AgentesDeTeste& daRaiz = apoio::agentesDeTeste();
        daRaiz.aoExecutar = [this](Tarefa t) -> QCoro::Task<> {
            naRaiz << u"executar "_s + t.id;
            co_return;
        };
        const auto registrar = [this](const char* controle) {
            return [this, controle](Tarefa t) -> QCoro::Task<bool> {
                naRaiz << QString::fromLatin1(controle) + u" "_s + t.id;
                co_return true;
            };
        };
        daRaiz.aoPausar = registrar("pausar");
        daRaiz.aoRetomar = registrar("retomar");
        daRaiz.aoCancelar = registrar("cancelar");
        daRaiz.aoOrientar = [this](Tarefa t, QString) -> QCoro::Task<bool> {
            naRaiz << u"orientar "_s + t.id;
            co_return true;
        };
        tarefas = std::make_unique<Tarefas>(anfitriao);
    }
    void TearDown() override {
        // The catalogue writes a control asked for end inside the registry before it goes.
        aguardar(tarefas->persistir());
        girarAte([] { return false; }, 50);
        tarefas.reset();
        objetosDaRaiz().definirAgentesDasTarefas(nullptr);
        QDir(Tarefas::pastaDasTarefas()).removeRecursively();
        EXPECT_TRUE(naRaiz.isEmpty()) << naRaiz.join(u", "_s).toStdString();
    }

    static Tarefa trabalhador(const QString& id, EstadoTarefa estado) {
        Tarefa t;
        t.id = id;
        t.conversaId = u"c-"_s + id;
        t.conversaFilhaId = u"filha-"_s + id;
        t.tipo = models::TipoTarefa::agente;
        t.estado = estado;
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        t.inicio = relogio::agoraMs();
        return t;
    }
    Tarefa atual(const QString& id) const { return *tarefas->porId(id); }

    apoio::AnfitriaoDasTarefasDeTeste anfitriao;
    apoio::AgentesDeTeste trabalhadores;
    std::unique_ptr<Tarefas> tarefas;
    QStringList naRaiz;
};

// Each control against the host's workers answering yes, answering no, and not answering.
TEST_F(ControlesDoTrabalhador, EachControlActsOnlyWhenTheHostsWorkersTakeIt) {
    enum class Resposta { sim, nao, nenhuma };
    struct Caso {
        const char* nome;
        EstadoTarefa antes;
        // The worker side of the control, the registry's call, and the state a yes leaves.
        std::function<QCoro::Task<bool>(Tarefas&, QString)> chamar;
        std::function<void(apoio::AgentesDeTeste&, std::function<QCoro::Task<bool>(Tarefa)>)> instalar;
        EstadoTarefa depoisDoSim;
    };
    const QList<Caso> casos = {
        {"pause", EstadoTarefa::rodando, [](Tarefas& t, QString id) { return t.pausar(id); },
         [](apoio::AgentesDeTeste& a, auto r) { a.aoPausar = r; }, EstadoTarefa::pausada},
        {"resume", EstadoTarefa::pausada, [](Tarefas& t, QString id) { return t.retomar(id); },
         [](apoio::AgentesDeTeste& a, auto r) { a.aoRetomar = r; }, EstadoTarefa::rodando},
        {"stop", EstadoTarefa::rodando, [](Tarefas& t, QString id) { return t.parar(id); },
         [](apoio::AgentesDeTeste& a, auto r) { a.aoCancelar = r; }, EstadoTarefa::parada},
        {"guidance of an ended worker", EstadoTarefa::terminou,
         [](Tarefas& t, QString id) { return t.orientar(id, u"  mais testes  "_s); },
         [](apoio::AgentesDeTeste& a, auto r) {
             a.aoOrientar = [r](Tarefa t, QString texto) -> QCoro::Task<bool> {
                 EXPECT_EQ(texto, u"mais testes"_s);
                 co_return co_await r(std::move(t));
             };
         },
         EstadoTarefa::rodando},
    };
    for (const Caso& caso : casos) {
        for (const Resposta resposta : {Resposta::sim, Resposta::nao, Resposta::nenhuma}) {
            const char* const respostas[] = {"yes", "no", "no answer"};
            const QString contexto = QString::fromLatin1(caso.nome) + u" / "_s +
                                     QString::fromLatin1(respostas[int(resposta)]);
            trabalhadores = apoio::AgentesDeTeste{};
            QStringList recebidas;
            if (resposta != Resposta::nenhuma)
                caso.instalar(trabalhadores, [&recebidas, resposta](Tarefa t) -> QCoro::Task<bool> {
                    recebidas << t.id;
                    co_return resposta == Resposta::sim;
                });
            tarefas->definirParaTeste({trabalhador(u"w"_s, caso.antes)});
            int mudancas = 0;
            const QMetaObject::Connection contar =
                QObject::connect(tarefas.get(), &Tarefas::mudou, [&mudancas] { ++mudancas; });

            const bool agiu = aguardar(caso.chamar(*tarefas, u"w"_s));
            QObject::disconnect(contar);

            EXPECT_EQ(agiu, resposta == Resposta::sim) << contexto.toStdString();
            EXPECT_EQ(atual(u"w"_s).estado, resposta == Resposta::sim ? caso.depoisDoSim : caso.antes)
                << contexto.toStdString();
            EXPECT_EQ(recebidas, resposta == Resposta::nenhuma ? QStringList{} : QStringList{u"w"_s})
                << contexto.toStdString();
            // Nobody to ask: the worker is not even shown as changing.
            if (resposta == Resposta::nenhuma) EXPECT_EQ(mudancas, 0) << contexto.toStdString();
        }
    }
}

// A worker kept without an owner is the account's whose conversations show it: this host's,
// whatever the root's host would answer.
TEST_F(ControlesDoTrabalhador, ARecordWithoutAnOwnerIsControlledByWhoeverTheHostShowsItTo) {
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString&) { return true; });
    anfitriao.visivel = [](const QString& conversa) { return conversa == u"c-visto"_s; };
    QStringList pausadas;
    trabalhadores.aoPausar = [&pausadas](Tarefa t) -> QCoro::Task<bool> {
        pausadas << t.id;
        co_return true;
    };
    Tarefa visto = trabalhador(u"visto"_s, EstadoTarefa::rodando);
    Tarefa oculto = trabalhador(u"oculto"_s, EstadoTarefa::rodando);
    visto.donoLocal.clear();
    oculto.donoLocal.clear();
    tarefas->definirParaTeste({visto, oculto});

    EXPECT_TRUE(aguardar(tarefas->pausar(u"visto"_s)));
    EXPECT_FALSE(aguardar(tarefas->pausar(u"oculto"_s)));
    EXPECT_EQ(pausadas, QStringList{u"visto"_s});
    EXPECT_EQ(atual(u"oculto"_s).estado, EstadoTarefa::rodando);
    objetosDaRaiz().definirVisibilidadeDasTarefas(nullptr);
}

// A delegation runs on this host's workers and takes its snapshot there; without a run there is
// no executor, and a worker's end is told to this host.
TEST_F(ControlesDoTrabalhador, ADelegationRunsOnTheHostsWorkersAndItsEndIsToldThere) {
    try {
        aguardar(tarefas->iniciarTrabalhador(u"pai"_s, u"revisar"_s, u"Revisão"_s));
        ADD_FAILURE() << "a delegation without a worker run started";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"O executor de agentes ainda não foi inicializado."_s);
    }
    EXPECT_TRUE(tarefas->tudo().isEmpty());

    QStringList executadas;
    trabalhadores.aoExecutar = [&executadas](Tarefa t) -> QCoro::Task<> {
        executadas << t.id;
        co_return;
    };
    trabalhadores.aoFotografar = [](QString) -> QCoro::Task<FotografiaDelegacao> {
        co_return FotografiaDelegacao{u"ana@exemplo.com"_s, {}, {u"ler_arquivo"_s, u"ler_arquivo"_s}};
    };
    QList<Tarefa> terminadas;
    anfitriao.aoTerminar = [&terminadas](const Tarefa& t) { terminadas << t; };
    anfitriao.visivel = [](const QString&) { return true; };

    const Tarefa t = aguardar(tarefas->iniciarTrabalhador(u"pai"_s, u"revisar"_s, u"Revisão"_s));
    ASSERT_TRUE(girarAte([&] { return !executadas.isEmpty(); }));
    EXPECT_EQ(executadas, QStringList{t.id});
    // The snapshot's tools, once each, are all the worker inherits.
    EXPECT_EQ(atual(t.id).ferramentasHerdadas, QStringList{u"ler_arquivo"_s});

    aguardar(tarefas->concluirAgente(atual(t.id), EstadoTarefa::terminou, u"feito"_s));
    ASSERT_EQ(terminadas.size(), 1);
    EXPECT_EQ(terminadas.first().id, t.id);
    EXPECT_EQ(terminadas.first().estado, EstadoTarefa::terminou);
}

} // namespace
