/*
 * Works out which panel buttons a conversation gets, what each one shows and what a tap on it
 * does, then keeps a header row of them in step with the program's state. State changes end in a
 * call to atualizar, which rereads everything rather than applying differences, so the signals
 * need carry no details. It builds one record per permitted panel, then either refills the
 * existing buttons or replaces the whole row. The namespace functions supply icons, tooltips and
 * activity inputs and hold no state of their own.
 */
#include "ui/chat/acoes_da_bancada.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "ui/ajustes/navegadores.h"
#include "ui/chat/botao_de_painel.h"
#include "ui/tarefas/falhas_recentes.h"
#include "ui/tarefas/tarefas_painel.h"

#include <QHBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace acoes_da_bancada {

namespace {
// The row's order from left to right; a panel kind left out of this array gets no button.
constexpr Painel ordem[] = {Painel::projeto,  Painel::arquivo,   Painel::biblioteca, Painel::resumo,
                            Painel::terminal, Painel::navegador, Painel::tarefas};
} // namespace

QString iconeDoPainel(Painel painel) {
    switch (painel) {
    case Painel::projeto:
        return u"pasta"_s;
    case Painel::arquivo:
        return u"documento"_s;
    case Painel::biblioteca:
        return u"caixaArquivo"_s;
    case Painel::resumo:
        return u"artigo"_s;
    case Painel::terminal:
        return u"terminal"_s;
    case Painel::navegador:
        return u"globo"_s;
    case Painel::tarefas:
        return u"lista"_s;
    }
    return {};
}

QString dicaDoPainel(Painel painel) {
    const auto comAtalho = [painel](const QString& atalho) -> QString {
        return AreaTrabalho::rotulo(painel) + u"  ·  "_s + atalho;
    };
    switch (painel) {
    case Painel::biblioteca:
        return idioma::t(u"Biblioteca deste chat"_s);
    case Painel::terminal:
        return idioma::t(u"Terminal embaixo"_s) + u"  ·  Ctrl+J  /  Ctrl+`"_s;
    case Painel::projeto:
        return comAtalho(u"Ctrl+Alt+P"_s);
    case Painel::arquivo:
        return comAtalho(u"Ctrl+Alt+V"_s);
    case Painel::resumo:
        return comAtalho(u"Ctrl+Alt+S"_s);
    case Painel::navegador:
        return comAtalho(u"Ctrl+Alt+N"_s);
    case Painel::tarefas:
        return comAtalho(u"Ctrl+Alt+B"_s);
    }
    return {};
}

// Tasks, failures, terminal and browser session are all looked up by the conversation's id. The
// result is a snapshot, so callers ask again after a change.
area_trabalho::EntradasDaAtividade entradasDe(const QString& conversaId, const ConversaAberta& aberta,
                                              const SessoesDoTurno& sessoes, const Registros& registros) {
    area_trabalho::EntradasDaAtividade e;
    if (conversaId.isEmpty()) return e;
    const QList<Message>& mensagens = aberta.mensagens();
    int seguidas = 0;
    for (const Tarefa& t : registros.tarefas.tudo()) {
        // Only running tasks of this conversation count, and a running command counts in both
        // totals. With two running tasks, one of them a command, and a live turn, tarefasRodando
        // is 3 and processosRodando is 1.
        if (t.conversaId != conversaId || t.estado != models::EstadoTarefa::rodando) continue;
        ++seguidas;
        if (t.tipo == models::TipoTarefa::comando) ++e.processosRodando;
    }
    // A live turn adds one at most, however many messages are alive. The session test comes first,
    // so the messages are not scanned when nothing is being generated.
    const bool turnoVivo = sessoes.conversaGerando(conversaId) &&
                           std::any_of(mensagens.cbegin(), mensagens.cend(), [&](const Message& m) {
                               // The id is checked on each message because `aberta` may hold a
                               // conversation other than the one asked about.
                               return m.conversationId == conversaId && tarefas_painel::execucaoEstaViva(m);
                           });
    e.tarefasRodando = seguidas + (turnoVivo ? 1 : 0);
    e.falhasNaoVistas = registros.falhas.naoVistas(conversaId);
    if (const std::shared_ptr<Terminal> t = registros.terminais.porId(conversaId)) {
        e.terminalLigado = t->shellRodando;
        e.terminalConectando = t->conectando;
        // A failure text of nothing but spaces counts as no failure.
        e.terminalFalhou = !t->falha.trimmed().isEmpty();
    }
    if (const SessaoDeNavegador* s = registros.navegadores.existente(conversaId))
        e.navegadorCarregando = s->carregando();
    return e;
}

} // namespace acoes_da_bancada

// The state objects and registries are held by reference and must outlive the widget; `motor` is
// only connected to, not kept.
AcoesDaBancadaNoCabecalho::AcoesDaBancadaNoCabecalho(const ConversaAberta& aberta, const MotorDoTurno& motor,
                                                     const SessoesDoTurno& sessoes, QWidget* pai,
                                                     AreaTrabalho& area,
                                                     acoes_da_bancada::Registros registros)
    : QWidget(pai), _aberta(aberta), _area(area), _sessoes(sessoes), _registros(registros) {
    setObjectName(u"acoes-da-bancada-no-cabecalho"_s);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    _linha = new QHBoxLayout(this);
    _linha->setContentsMargins(0, 0, 0, 0);
    _linha->setSpacing(2);
    // Passing `this` as the context object makes Qt drop the connection when the widget is
    // destroyed, so the lambda can't run on a dead row.
    const auto seguir = [this](auto* origem, auto sinal) {
        connect(origem, sinal, this, [this] { atualizar(); });
    };
    seguir(&_area, &AreaTrabalho::mudou);
    seguir(&_aberta, &ConversaAberta::mudou);
    seguir(&motor, &MotorDoTurno::mudou);
    seguir(&sessoes, &SessoesDoTurno::mudou);
    // The tools a live answer runs show here while it streams. The live answer changes many
    // times a second; the buttons are brought up to date only when its tools did.
    connect(&sessoes, &SessoesDoTurno::respostaVivaMudou, this, [this](const QString& id) {
        if (_aberta.idAberto() == id && _sessoes.nomesDeFerramentasEmCursoDe(id) != _emCursoMostradas)
            atualizar();
    });
    seguir(&_registros.tarefas, &Tarefas::mudou);
    seguir(&_registros.falhas, &FalhasRecentes::mudou);
    seguir(&_registros.terminais, &Terminais::mudou);
    seguir(&_registros.navegadores, &Navegadores::mudou);
    // Must exist before the first atualizar below, which starts or stops it without a null check.
    _vencimento = new relogio::Temporizador(this);
    connect(_vencimento, &relogio::Temporizador::disparou, this, [this] { atualizar(); });
    atualizar();
}

QList<BotaoDePainel*> AcoesDaBancadaNoCabecalho::botoes() const {
    QList<BotaoDePainel*> r;
    for (const QPointer<BotaoDePainel>& b : _botoes)
        if (b) r << b.data();
    return r;
}

// Keeps at most one session connected: the old link is cut before the new one is made, and the
// same session again changes nothing. A destroyed session turns the QPointer null, so a later one
// is connected afresh.
void AcoesDaBancadaNoCabecalho::_seguirSessao(SessaoDeNavegador* sessao) {
    if (sessao == _sessao) return;
    disconnect(_ligacaoDaSessao);
    _sessao = sessao;
    if (sessao) _ligacaoDaSessao = connect(sessao, &SessaoDeNavegador::mudou, this, [this] { atualizar(); });
}

void AcoesDaBancadaNoCabecalho::atualizar() {
    AreaTrabalho& area = _area;
    // With no conversation open the id is empty, which yields no session, no running tools and
    // blank activity inputs.
    const QString id = _aberta.idAberto().value_or(QString());
    _seguirSessao(id.isEmpty() ? nullptr : _registros.navegadores.existente(id));

    const QStringList emCurso = id.isEmpty() ? QStringList() : _sessoes.nomesDeFerramentasEmCursoDe(id);
    // Stored on each update, since the live-answer handler compares against it to decide whether
    // to update again.
    _emCursoMostradas = emCurso;
    const area_trabalho::EntradasDaAtividade entradas =
        acoes_da_bancada::entradasDe(id, _aberta, _sessoes, _registros);
    // The extra unit makes the timer fire just past the reported wait, not on its edge. Each
    // update restarts or stops it, so it follows the conversation now open.
    if (const std::optional<qint64> falta = _registros.falhas.proximaSaida(id))
        _vencimento->iniciar(*falta + 1);
    else
        _vencimento->parar();
    const AreaTrabalho::LayoutConversa layout = area.atual();
    const bool docaAberta = area.docaAberta();
    const bool painelAberto = area.painelAberto();

    QList<Painel> tipos;
    QList<BotaoDePainel::Dados> dados;
    for (const Painel painel : acoes_da_bancada::ordem) {
        if (!area.painelPermitido(painel) || !area_trabalho::temTela(painel)) continue;
        BotaoDePainel::Dados d;
        d.icone = acoes_da_bancada::iconeDoPainel(painel);
        d.dica = acoes_da_bancada::dicaDoPainel(painel);
        if (painel == Painel::terminal) {
            d.selecionado = docaAberta;
            // `area` is itself a reference to the long-lived work area, so the stored closure
            // stays valid after this function returns.
            d.tocar = [&area] { area.alternarDoca(); };
        } else {
            d.selecionado = painelAberto && layout.qual == painel;
            // `painel` is captured by value because the loop variable is gone by the time of the
            // tap.
            d.tocar = [&area, painel] { area.abrirPainelEm(painel); };
        }
        d.atividade = area_trabalho::calcularAtividadeDoPainel(emCurso, painel, entradas);
        tipos << painel;
        dados << std::move(d);
    }

    // The same kinds keep their buttons (a button may be in the middle of its own tap).
    if (tipos != _tipos) {
        // Old buttons are hidden and taken out of the layout at once, but deleted only from the
        // event loop, as one of them may have caused this very update.
        for (const QPointer<BotaoDePainel>& b : std::as_const(_botoes)) {
            if (!b) continue;
            b->hide();
            _linha->removeWidget(b);
            b->deleteLater();
        }
        _botoes.clear();
        for (int i = 0; i < tipos.size(); ++i) {
            auto* botao = new BotaoDePainel(dados.at(i), this, _registros.movimento);
            botao->setObjectName(u"painel-"_s + AreaTrabalho::texto(tipos.at(i)));
            _linha->addWidget(botao);
            _botoes << botao;
        }
        // _tipos and _botoes must stay parallel, because the refill below pairs buttons with data
        // by index. The new buttons already got their data when constructed, hence the return.
        _tipos = tipos;
        return;
    }
    for (int i = 0; i < tipos.size(); ++i)
        if (_botoes.at(i)) _botoes.at(i)->definir(dados.at(i));
}
