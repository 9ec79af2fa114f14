// The root's objects of the integration wings (the note vault, the browser bridge, the known
// SSH keys and the connection log, the automations, the self-update, the official clients'
// updater and transport, the folder share), each made here on the root's host
// (objetos_da_raiz.h), so none of those wings reaches into another wing for the process
// objects it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/documentos/servidor_previa.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "runtime_oficial/uso_conta_oficial.h"

#include <QCoro/QCoroTask>

#include <memory>

// The browser bridge, made on first use and kept for the whole process: the window root starts
// it and hands it to the executor, the companions' sources and the screens take it from here.
// One a root's retiring replaces is stopped first: its server closed, its connections dropped.
IntegracaoNavegador& servicos::integracaoNavegador() {
    static ParteFeitaNoUso<IntegracaoNavegador> ponte(
        [&raiz = objetosDaRaiz()] { return std::make_unique<IntegracaoNavegador>(raiz); },
        [](IntegracaoNavegador& aposentada) {
            assincrono::soltar(aposentada.parar(), QStringLiteral("[navegador] "));
        });
    return *ponte;
}

// The known SSH keys, the connection log, the self-update, the provider updater and the folder
// share are the root's alone: every wing that reads the keys or writes to the log reaches them
// through its host (chavesConhecidas(), diario()), the screens and the window root through
// servicos.h.

namespace {
ParteFeitaNoUso<ChavesConhecidas>& chavesDaRaiz() {
    static ParteFeitaNoUso<ChavesConhecidas> chaves(
        [&raiz = objetosDaRaiz()] { return std::make_unique<ChavesConhecidas>(raiz); }, {},
        RefeitaPor::soPorTeste);
    return chaves;
}
} // namespace

ChavesConhecidas& ObjetosDaRaiz::chavesConhecidas() {
    return *chavesDaRaiz();
}

void partes_da_raiz::refazerChavesConhecidas() {
    chavesDaRaiz().refazer();
}

ChavesConhecidas& servicos::chavesConhecidas() {
    return objetosDaRaiz().chavesConhecidas();
}

namespace {
ParteFeitaNoUso<DiarioDeConexoes>& diarioDaRaiz() {
    static ParteFeitaNoUso<DiarioDeConexoes> diario(
        [&raiz = objetosDaRaiz()] { return std::make_unique<DiarioDeConexoes>(raiz); },
        desligarAposentada<DiarioDeConexoes>, RefeitaPor::soPorTeste);
    return diario;
}
} // namespace

DiarioDeConexoes& ObjetosDaRaiz::diario() {
    return *diarioDaRaiz();
}

void partes_da_raiz::refazerDiarioDeConexoes() {
    diarioDaRaiz().refazer();
}

DiarioDeConexoes& servicos::diarioDeConexoes() {
    return objetosDaRaiz().diario();
}

// The self-update. One a root's retiring replaces stops watching and tells no one of its checks
// any more, but is kept to the end of the process: a check or notice of the case may still
// resume on it.
Updater& servicos::updater() {
    static ParteFeitaNoUso<Updater> updater([&raiz = objetosDaRaiz()] { return std::make_unique<Updater>(raiz); },
                                            [](Updater& aposentado) {
                                                aposentado.pararDeVigiar();
                                                QObject::disconnect(&aposentado, nullptr, nullptr, nullptr);
                                            });
    return *updater;
}

void refazerUpdaterDaRaiz() {
    refazerParteDaRaiz<Updater>();
}

// One a root's retiring replaces stops its daily check and its notices first, as at the end.
AtualizadorDeProvedores& servicos::atualizadorDeProvedores() {
    static ParteFeitaNoUso<AtualizadorDeProvedores> atualizador(
        [&raiz = objetosDaRaiz()] { return std::make_unique<AtualizadorDeProvedores>(raiz); },
        [](AtualizadorDeProvedores& aposentado) { aposentado.dispose(); });
    return *atualizador;
}

// The network folders' clients, made on first use and kept for the whole process: the projects
// wing reaches them through the source they are tied to at start-up.
PastasEmRede& ObjetosDaRaiz::pastasEmRede() {
    static PastasEmRede pastas;
    return pastas;
}

// The note vault: the tools, the turn's tool offer, the boot and the screens take it from here.
CofreObsidian& servicos::cofreObsidian() {
    static ParteFeitaNoUso<CofreObsidian> cofre(
        [&raiz = objetosDaRaiz()] { return std::make_unique<CofreObsidian>(raiz); });
    return *cofre;
}

// The preview server stops its PHP processes when the process ends, if the window's end did
// not stop them first.
ServidorPrevia& ObjetosDaRaiz::servidorPrevia() {
    static ServidorPrevia servidor(*this);
    return servidor;
}

ServidorDePasta& servicos::servidorDePasta() {
    static ServidorDePasta servidor(objetosDaRaiz());
    return servidor;
}

// The automations are the root's alone too: the boot, the sync, the workers and the shutdown
// reach them here, the companions through their host (agendador()), the screens through
// servicos.h.
namespace {
ParteFeitaNoUso<Automacoes>& automacoesDaRaiz() {
    static ParteFeitaNoUso<Automacoes> automacoes(
        [&raiz = objetosDaRaiz()] { return std::make_unique<Automacoes>(raiz); },
        desligarAposentada<Automacoes>, RefeitaPor::soPorTeste);
    return automacoes;
}
} // namespace

Automacoes& servicos::automacoes() {
    return *automacoesDaRaiz();
}

// The old ones stop as at shutdown: their due check first, then every write they queued is
// made, so none of them reaches the file after the new ones are there. What was named for them
// goes too: the new ones start nothing and sync nothing until named again.
void partes_da_raiz::refazerAutomacoes() {
    if (Automacoes* antigas = automacoesDaRaiz().feita()) QCoro::waitFor(antigas->encerrar());
    objetosDaRaiz().definirAgentesDasAutomacoes(nullptr);
    objetosDaRaiz().definirSincroniaDasAutomacoes(nullptr);
    automacoesDaRaiz().refazer();
}

AgentesDasAutomacoes* ObjetosDaRaiz::agentesDasAutomacoes() {
    return _agentesDasAutomacoes;
}

void ObjetosDaRaiz::sincronizarAutomacoes() {
    if (_sincroniaDasAutomacoes) _sincroniaDasAutomacoes();
}

void ObjetosDaRaiz::definirAgentesDasAutomacoes(AgentesDasAutomacoes* agentes) {
    _agentesDasAutomacoes = agentes;
}

void ObjetosDaRaiz::definirSincroniaDasAutomacoes(std::function<void()> sincronizar) {
    _sincroniaDasAutomacoes = std::move(sincronizar);
}

// Kept for the whole process: the official clients' turns reach the figures through their host,
// the provider screens through servicos.h.
UsoContaOficial& ObjetosDaRaiz::usoDaContaOficial() {
    static UsoContaOficial uso;
    return uso;
}

UsoContaOficial& servicos::usoDaContaOficial() {
    return objetosDaRaiz().usoDaContaOficial();
}

std::shared_ptr<RuntimeOficialTransport> RuntimeOficialTransport::instance() {
    static const auto unica = std::make_shared<RuntimeOficialTransport>(objetosDaRaiz());
    return unica;
}
