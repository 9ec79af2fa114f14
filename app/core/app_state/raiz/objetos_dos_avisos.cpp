// The root's notices, push session and icon badge, made here on the root's host
// (objetos_da_raiz.h), so the notices' wing does not reach into another wing for the
// preferences it reads.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/avisos/bandeja.h"
#include "core/avisos/contador_icone.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/base/assincrono.h"

#include <memory>

namespace {
// The ones a test's remake replaces are kept to the end of the process, not destroyed: a notice
// of the case may still be on its way, and it ends on them, showing nothing.
ParteFeitaNoUso<Notificacoes>& notificacoesDaRaiz() {
    static ParteFeitaNoUso<Notificacoes> notificacoes(
        [&raiz = objetosDaRaiz()] { return std::make_unique<Notificacoes>(raiz); },
        [](Notificacoes& aposentadas) { aposentadas.soltar(); }, RefeitaPor::soPorTeste);
    return notificacoes;
}
} // namespace

// Made on first use and kept for the whole process (a test's remake aside): the wings that post
// notices reach them through their hosts (notificacoes()), the screens and the window root
// through servicos.h.
Notificacoes& ObjetosDaRaiz::notificacoes() {
    return *notificacoesDaRaiz();
}

void ObjetosDaRaiz::refazerNotificacoesParaTeste() {
    notificacoesDaRaiz().substituir(std::make_unique<Notificacoes>(*this, Notificacoes::Pedidos::anotar));
}

Notificacoes& servicos::notificacoes() {
    return objetosDaRaiz().notificacoes();
}

// Shows and focuses the main window; in a process without one (a floating chat's) the tray does
// nothing.
void ObjetosDaRaiz::tocarNoComputador() {
    assincrono::soltar(servicos::bandeja().mostrar(), QStringLiteral("[avisos] nao mostrei a janela: "));
}

// Kept by whoever names them, alive while they are named.
std::optional<RemetenteDoAviso>
ObjetosDaRaiz::remetenteDaResposta(const QString& modelo, const std::optional<ProviderProfile>& perfil) {
    if (!_remetentesDasRespostas) return std::nullopt;
    return _remetentesDasRespostas->remetenteDaResposta(modelo, perfil);
}

void ObjetosDaRaiz::definirRemetentesDasRespostas(RemetentesDasRespostas* remetentes) {
    _remetentesDasRespostas = remetentes;
}

namespace {
// The one a test's remake replaces is kept to the end of the process, not destroyed, its session
// ended there: an announcement of the case still on its way ends on it, sending nothing.
ParteFeitaNoUso<PushLumora>& pushFeitoNoUso() {
    static ParteFeitaNoUso<PushLumora> push(
        [&raiz = objetosDaRaiz()] { return std::make_unique<PushLumora>(raiz); },
        [](PushLumora& aposentado) { aposentado.encerrarSessaoLocal(); }, RefeitaPor::soPorTeste);
    return push;
}
} // namespace

// Made on first use and kept for the whole process (a test's remake aside); only the root names
// it.
PushLumora& pushDaRaiz() {
    return *pushFeitoNoUso();
}

void refazerPushDaRaizParaTeste() {
    pushFeitoNoUso().refazer();
}

namespace {
// A badge with this apply action (none: the launcher's), serving the badge's channel from then on.
std::unique_ptr<ContadorIcone> novoContador(FilaContadorIcone::Aplicar aplicar) {
    auto icone = std::make_unique<ContadorIcone>(std::move(aplicar));
    icone->servirNoCanal();
    return icone;
}
} // namespace

namespace {
// The one a test's remake replaces is kept to the end of the process, not destroyed: a count of
// the case may still be in its queue. The new one serves the channel in its place.
ParteFeitaNoUso<ContadorIcone>& contadorDaRaiz() {
    static ParteFeitaNoUso<ContadorIcone> icone([] { return novoContador({}); }, {}, RefeitaPor::soPorTeste);
    return icone;
}
} // namespace

// Made on first use and kept for the whole process (a test's remake aside).
ContadorIcone& servicos::contadorIcone() {
    return *contadorDaRaiz();
}

void refazerContadorIconeParaTeste(FilaContadorIcone::Aplicar aplicar) {
    contadorDaRaiz().substituir(novoContador(std::move(aplicar)));
}

namespace {
// The one a test's remake replaces leaves the window, the window's side and its way to end the
// process, and takes its icon down; it is kept to the end of the process, not destroyed, as a
// step of the case (a quit waiting for its answer) may still resume on it.
ParteFeitaNoUso<Bandeja>& bandejaDaRaiz() {
    static ParteFeitaNoUso<Bandeja> bandeja(
        [] { return std::make_unique<Bandeja>(); },
        [](Bandeja& aposentada) {
            aposentada.definirJanela(nullptr);
            aposentada.definirAcoes(nullptr);
            aposentada.definirDestruicao({});
            assincrono::soltar(aposentada.limpar(), QStringLiteral("[bandeja] nao tirei a antiga: "));
        },
        RefeitaPor::soPorTeste);
    return bandeja;
}
} // namespace

// Made on first use and kept for the whole process (a test's remake aside).
Bandeja& servicos::bandeja() {
    return *bandejaDaRaiz();
}

void refazerBandejaParaTeste() {
    bandejaDaRaiz().refazer();
}
