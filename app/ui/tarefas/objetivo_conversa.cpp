/*
 * Shows a conversation's long mission as a chip and as a card, and carries out the person's pause,
 * resume, edit and discard on it. Both widgets derive from OuveTarefaLonga, whose registry signals
 * and one-second clock lead to reconstruir; each rebuild reads the mission again through
 * tarefaLongaVisivel and makes the contents anew, so no mission state is kept in the widgets. The
 * card's buttons start coroutines that change the registries, and the registries' signals bring
 * the result back to the screen. The chip leaves the wanted tab in a shared PedidoDeAba before it
 * asks for the panel to open. In the control functions the order of stopping or waking turn, tasks
 * and mission matters.
 */
#include "ui/tarefas/objetivo_conversa.h"

#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogo_de_texto.h"
#include "ui/base/fluxo.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using componentes::comAlfa;

namespace objetivo_conversa {

namespace {

// Both reasons go to the mission registry in Portuguese, as written here; translation belongs to
// the moment of display, so a stored reason is not tied to the language in use when it was
// recorded.
const QString kMotivoDaPausa =
    TEXTO_TRADUZIVEL(u"Pausada pela pessoa. Retome pelo último checkpoint seguro."_s);
const QString kMotivoDoDescarte = TEXTO_TRADUZIVEL(u"Tarefa longa descartada pela pessoa."_s);

// The conversation's tasks of the given kinds and states, newest first.
QList<Tarefa> tarefasDe(const Tarefas& tarefas, const QString& conversaId, QList<models::TipoTarefa> tipos,
                        QList<models::EstadoTarefa> estados) {
    // The answer is a separate list, not a view of the registry: the callers suspend between its
    // items, and tasks may change state or come and go meanwhile. An empty list of states means
    // any state, while an empty list of kinds matches nothing. The order is that of tudo().
    QList<Tarefa> saida;
    for (const Tarefa& t : tarefas.tudo())
        if (t.conversaId == conversaId && tipos.contains(t.tipo) &&
            (estados.isEmpty() || estados.contains(t.estado)))
            saida << t;
    return saida;
}

} // namespace

std::optional<MissaoLonga> tarefaLongaVisivel(const std::optional<QString>& conversaId, const Tarefas& tarefas,
                                              const MissoesLongas& missoes) {
    // A missing id and one of spaces alone both end up empty here. Visibility is tested before the
    // mission is looked up, so a conversation hidden from the account gives the same answer as one
    // without a mission.
    const QString id = conversaId.value_or(QString()).trimmed();
    if (id.isEmpty() || !tarefas.conversaVisivel(id)) return std::nullopt;
    std::optional<MissaoLonga> m = missoes.daConversa(id);
    if (!m || m->estado == EstadoMissaoLonga::concluida || m->estado == EstadoMissaoLonga::parada)
        return std::nullopt;
    return m;
}

QString estadoDaTarefaLonga(const MissaoLonga& missao) {
    // The switch has no default, which lets a compiler warn when a new state is left out. The
    // discarded state breaks out to the return below, which also gives the function an answer for
    // a value outside the enum.
    switch (missao.estado) {
    case EstadoMissaoLonga::ativa:
        return idioma::t(u"em andamento"_s);
    case EstadoMissaoLonga::aguardandoTarefa:
        return idioma::t(u"aguardando processo"_s);
    case EstadoMissaoLonga::aguardandoRede:
        return idioma::t(u"aguardando rede"_s);
    case EstadoMissaoLonga::aguardandoSsh:
        return idioma::t(u"aguardando SSH"_s);
    case EstadoMissaoLonga::aguardandoContinuacao:
        return idioma::t(u"Aguardando continuação"_s);
    case EstadoMissaoLonga::pausada:
        return idioma::t(u"pausada"_s);
    case EstadoMissaoLonga::concluida:
        return idioma::t(u"concluída"_s);
    case EstadoMissaoLonga::limiteAtingido:
        return idioma::t(u"no limite"_s);
    case EstadoMissaoLonga::parada:
        break;
    }
    return idioma::t(u"descartada"_s);
}

// This and contaOTempo share no state: three look paused, four count time, and the finished and
// discarded ones are in neither. The card offers Retomar for the first group and Pausar otherwise,
// so a new state has to be placed with both the clock and the buttons in mind.
bool pareceParada(EstadoMissaoLonga estado) {
    return estado == EstadoMissaoLonga::aguardandoContinuacao || estado == EstadoMissaoLonga::pausada ||
           estado == EstadoMissaoLonga::limiteAtingido;
}

bool contaOTempo(EstadoMissaoLonga estado) {
    return estado == EstadoMissaoLonga::ativa || estado == EstadoMissaoLonga::aguardandoTarefa ||
           estado == EstadoMissaoLonga::aguardandoRede || estado == EstadoMissaoLonga::aguardandoSsh;
}

QColor corDoEstado(EstadoMissaoLonga estado) {
    return pareceParada(estado) ? QColor::fromRgba(0xFFB45309) : tema::atual().cores().primaria;
}

QString tempo(qint64 duracaoMs) {
    // A negative duration, as a clock set back could give, counts as zero and reads "0s".
    const qint64 d = std::max<qint64>(0, duracaoMs);
    const qint64 horas = d / 3'600'000;
    const qint64 minutosTotais = d / 60'000;
    // Each unit is what remains after the larger one, with fractions cut off: 7,500,000 ms is 125
    // whole minutes, less 60 * 2, giving "2h 5min"; 423,000 ms is 423 s, less 60 * 7, giving "7min
    // 3s". From one hour on the seconds are dropped, so 3,600,000 ms reads "1h 0min".
    const qint64 minutos = minutosTotais - 60 * horas;
    const qint64 segundos = d / 1000 - 60 * minutosTotais;
    if (horas > 0) return QString::number(horas) + u"h "_s + QString::number(minutos) + u"min"_s;
    if (minutos < 1) return QString::number(segundos) + u"s"_s;
    return QString::number(minutos) + u"min "_s + QString::number(segundos) + u"s"_s;
}

// A new request replaces one not yet taken, and the signal goes out even when the tab is the same,
// so asking twice for one tab is noticed twice.
void PedidoDeAba::pedir(const QString& aba) {
    _valor = aba;
    Q_EMIT mudou();
}

std::optional<QString> PedidoDeAba::consumir() {
    // The value is cleared before the signal goes out. A listener that calls consumir again from
    // mudou finds nothing and emits nothing, which ends the recursion.
    std::optional<QString> v = std::exchange(_valor, std::nullopt);
    if (v) Q_EMIT mudou();
    return v;
}

PedidoDeAba& pedidoDeAbaDasTarefas() {
    // One request object for the whole process, created at first use; it lets the chip and the
    // tasks panel meet without knowing each other.
    static PedidoDeAba pedido;
    return pedido;
}

// The id is taken by value because the coroutine outlives the call that started it; the registries
// are references and must live until it ends. The turn stops first, then the running tasks are
// paused one after another, and the mission is marked last, with the person's reason.
QCoro::Task<> pausar(QString conversaId, SessoesDoTurno& sessoes, Tarefas& tarefas, MissoesLongas& missoesLongas) {
    sessoes.pararEm(conversaId, false);
    // Workers pause through their hook; a command's whole process tree is frozen.
    for (const Tarefa& t : tarefasDe(tarefas, conversaId, {models::TipoTarefa::agente, models::TipoTarefa::comando},
                                     {models::EstadoTarefa::rodando})) {
        auto pausa = tarefas.pausar(t.id);
        co_await std::move(pausa);
    }
    auto missao = missoesLongas.pausar(conversaId, kMotivoDaPausa);
    co_await std::move(missao);
}

QCoro::Task<bool> retomar(QString conversaId, MissoesDoTurno& missoes, Tarefas& tarefas,
                          MissoesLongas& missoesLongas) {
    const std::optional<MissaoLonga> m = missoesLongas.daConversa(conversaId);
    // No mission and a mission with a blank last message meet in the same empty id, and both are
    // refused below before anything has been touched.
    const QString mensagemId = m ? m->ultimaMensagemId.trimmed() : QString();
    // Without a last message there is no safe point to start from.
    if (mensagemId.isEmpty()) co_return false;
    auto retomada = missoes.retomarTarefa(conversaId, mensagemId, false);
    const bool comecou = co_await std::move(retomada);
    // Tasks wake only once the turn has really started; after a refusal they stay paused, in step
    // with the mission.
    if (!comecou) co_return false;
    // The list is made after the wait above, so it holds the tasks that are paused now, not those
    // that were paused at the click.
    for (const Tarefa& t : tarefasDe(tarefas, conversaId, {models::TipoTarefa::agente, models::TipoTarefa::comando},
                                     {models::EstadoTarefa::pausada})) {
        auto volta = tarefas.retomar(t.id);
        co_await std::move(volta);
    }
    co_return true;
}

QCoro::Task<> atualizarObjetivo(QString conversaId, std::optional<QString> texto, MissoesLongas& missoesLongas) {
    // Trimming serves the test alone: a text with content is passed on exactly as typed, outer
    // spaces included.
    if (!texto || texto->trimmed().isEmpty()) co_return;
    auto troca = missoesLongas.atualizarObjetivo(conversaId, *texto);
    co_await std::move(troca);
}

std::optional<QString> recusaDaRetomada(const QString& conversaId, const MissoesDoTurno& missoes) {
    const auto it = missoes.retomadasRecusadas().constFind(conversaId);
    // A refusal recorded without a reason counts as none, so the caller shows its own general
    // message instead of an empty notice.
    if (it == missoes.retomadasRecusadas().cend() || it->motivo.trimmed().isEmpty()) return std::nullopt;
    return idioma::t(it->motivo);
}

QCoro::Task<> descartar(QString conversaId, SessoesDoTurno& sessoes, Tarefas& tarefas,
                        MissoesLongas& missoesLongas) {
    // The mission stops first, with the discard's own reason: stopped, no task's end starts another
    // cycle, and the reason on record is this one while the tasks stop (not the turn's stop's).
    sessoes.pararEm(conversaId, false);
    // A QCoro task begins to run when it is created, so this call already sets the stop going; the
    // co_await after the loop just waits for it to finish. Moving the call down there would let
    // the tasks end while the mission still counts as live.
    auto missao = missoesLongas.parar(conversaId, kMotivoDoDescarte);
    // Paused tasks are included as well as running ones: a frozen command would otherwise outlive
    // the mission it worked for.
    for (const Tarefa& t : tarefasDe(tarefas, conversaId, {models::TipoTarefa::agente, models::TipoTarefa::comando},
                                     {models::EstadoTarefa::rodando, models::EstadoTarefa::pausada})) {
        auto parada = tarefas.parar(t.id);
        co_await std::move(parada);
    }
    co_await std::move(missao);
}

} // namespace objetivo_conversa

namespace {

// What the mission does next, as the card and the chip's tooltip show it: the reason of its
// state or the step the last cycle stated (stored in Portuguese), trimmed.
QString proximoPassoDe(const MissaoLonga& m) {
    return proximoPassoLegivel(m.proximoPasso);
}

// Figures of equal width, so a counting time does not jitter.
QLabel* textoDoTempo(const QString& t, double tamanho) {
    QLabel* l = componentes::textoSimples(t, tamanho, tema::atual().cores().naSuperficieVariante, false,
                                          tema::familiaMonoespacada());
    l->setObjectName(u"tempo"_s);
    return l;
}

// One line of text cut with an ellipsis at whatever width it gets.
class LinhaCortada : public QLabel {
public:
    // Plain text keeps a title with angle brackets from being read as markup.
    LinhaCortada() { setTextFormat(Qt::PlainText); }
    void definir(const QString& inteiro) {
        _inteiro = inteiro;
        setToolTip(componentes::dicaLiteral(inteiro));
        _cortar();
    }
    // A QLabel without word wrap asks for the full width of its text as its minimum, which would
    // stop the row from shrinking. A fixed 40 pixels lets the layout go narrower, and the resize
    // then cuts the text again.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        _cortar();
    }

private:
    // Cuts from the full text each time, never from what is displayed, so the words come back when
    // the line widens. It measures with the current font, so the style has to be applied before
    // definir is called.
    void _cortar() { setText(fontMetrics().elidedText(_inteiro, Qt::ElideRight, std::max(0, width()))); }
    QString _inteiro;
};

QString iconeDoEstado(EstadoMissaoLonga estado) {
    return objetivo_conversa::pareceParada(estado) ? u"pausaCirculo"_s : u"rota"_s;
}

// The long task's dialogs: a title, a text or the goal's field (three to eight lines, its edge
// lit while focused), "Salvar" unless the caller says otherwise.
dialogo_de_texto::Forma formaDoPedido(const QString& titulo, const QString& texto,
                                      std::optional<QString> campo) {
    dialogo_de_texto::Forma forma;
    forma.nome = u"dialogo-da-tarefa-longa"_s;
    forma.titulo = titulo;
    forma.nota = texto;
    forma.nomeDaNota = u"texto"_s;
    forma.campo = std::move(campo);
    forma.dica = idioma::t(u"Descreva o resultado que precisa ser concluído"_s);
    forma.nomeDoCampo = u"campo-editar-objetivo"_s;
    forma.minLinhas = 3;
    forma.alturaFixa = true;
    forma.realceNoFoco = true;
    forma.aceitar = idioma::t(u"Salvar"_s);
    forma.nomeDoAceitar = u"aceitar"_s;
    forma.largura = 480;
    // Tests the form's own field, since the parameter was moved from above. A dialog with the
    // goal's field is 360 high, one with just a question 260.
    forma.altura = forma.campo ? 360 : 260;
    return forma;
}

} // namespace

// ---- Listening to the registries

OuveTarefaLonga::OuveTarefaLonga(QWidget* pai, RegistrosDaTarefaLonga registros)
    : QFrame(pai), _registros(registros), _relogio(std::make_unique<relogio::Temporizador>()) {
    // The clock is only prepared here; _acertarRelogio starts it. The base constructor does not
    // call reconstruir either, because it is pure virtual at this level: each derived class calls
    // it at the end of its own constructor.
    _relogio->setRepetir(true);
    connect(_relogio.get(), &relogio::Temporizador::disparou, this, [this] {
        // A tick is skipped while the widget, or a parent below its window, is hidden. A widget
        // without a parent has no such chain to ask and rebuilds anyway.
        if (isVisibleTo(window()) || !parentWidget()) reconstruir();
    });
    // These signals rebuild even a hidden widget, unlike the tick: the chip hides itself when
    // there is no mission, and it takes a registry change to bring it back.
    connect(&_registros.missoes, &MissoesLongas::mudou, this, [this] { reconstruir(); });
    connect(&_registros.tarefas, &Tarefas::mudou, this, [this] { reconstruir(); });
    // Colours are written into style sheets and icons during the rebuild, so a change announced
    // here shows only after another one.
    connect(&_registros.avisos, &tema::Avisos::mudou, this, [this] { reconstruir(); });
}

OuveTarefaLonga::~OuveTarefaLonga() {
    // The derived part is already gone at this point and reconstruir has no body left to run, so
    // the clock must not tick any more.
    _relogio->parar();
}

bool OuveTarefaLonga::contando() const {
    return _relogio->ativo();
}

void OuveTarefaLonga::_acertarRelogio(const std::optional<MissaoLonga>& missao) {
    // An idle app never repaints every second.
    const bool contar = missao && objetivo_conversa::contaOTempo(missao->estado);
    // A clock that is already running is left alone. Starting it again on each registry change
    // would begin the second anew, and frequent changes could hold the tick back for as long as
    // they last.
    if (contar && !_relogio->ativo())
        _relogio->iniciar(1000);
    else if (!contar && _relogio->ativo())
        _relogio->parar();
}

// ---- The goal chip

ObjetivoDaConversa::ObjetivoDaConversa(std::optional<QString> conversaId, std::function<void()> abrirTarefas,
                                       QWidget* pai)
    : OuveTarefaLonga(pai), _conversaId(std::move(conversaId)), _abrirTarefas(std::move(abrirTarefas)) {
    setObjectName(u"objetivo-da-conversa"_s);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // With Maximum the chip may shrink but does not grow past its size hint, so it stays a pill
    // around its text rather than filling the row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    reconstruir();
}

void ObjetivoDaConversa::definirConversa(std::optional<QString> conversaId) {
    // Setting the same conversation again costs nothing; any other value, none included, rebuilds
    // at once.
    if (conversaId == _conversaId) return;
    _conversaId = std::move(conversaId);
    reconstruir();
}

QSize ObjetivoDaConversa::sizeHint() const {
    // Before the first visible mission there is no layout, and the chip then asks for no room at
    // all.
    return layout() ? layout()->sizeHint() : QSize(0, 0);
}

void ObjetivoDaConversa::reconstruir() {
    const std::optional<MissaoLonga> m =
        objetivo_conversa::tarefaLongaVisivel(_conversaId, _registros.tarefas, _registros.missoes);
    // Comes before the early return on purpose: when the mission ends or is discarded, this is the
    // call that stops the clock.
    _acertarRelogio(m);
    setVisible(m.has_value());
    if (!m) return;
    const QColor cor = objetivo_conversa::corDoEstado(m->estado);
    setStyleSheet(
        u"QFrame#objetivo-da-conversa { background: %1; border: 1px solid %2; border-radius: 14px; }"
        u"QFrame#objetivo-da-conversa:focus { border: 2px solid %2; }"_s.arg(tema::css(comAlfa(cor, 0.08)),
                                                                             tema::css(comAlfa(cor, 0.28))));
    // A widget takes one layout at a time, so the old one has to go before a new one is installed.
    // Deleting a layout does not delete the widgets in it, hence the second step; it takes direct
    // children only, because each of them deletes its own and a deeper list would free those
    // twice.
    delete layout();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(10, 4, 12, 4);
    linha->setSpacing(6);
    linha->addWidget(componentes::iconeFixo(iconeDoEstado(m->estado), cor, 15));
    auto* rotulo = componentes::textoSimples(
        idioma::t(u"Tarefa longa"_s) + u" · "_s + objetivo_conversa::estadoDaTarefaLonga(*m), 12, cor, true);
    rotulo->setObjectName(u"rotulo"_s);
    linha->addWidget(rotulo);
    linha->addWidget(textoDoTempo(objetivo_conversa::tempo(m->duracao()), 11));
    // The tooltip holds the whole goal, which the chip itself does not show, then the reason if
    // the mission looks paused and has one, then what a click does.
    QStringList dica = {m->pedido};
    if (objetivo_conversa::pareceParada(m->estado) && !proximoPassoDe(*m).isEmpty())
        dica << proximoPassoDe(*m);
    dica << idioma::t(u"Abrir no painel de Tarefas"_s);
    setToolTip(componentes::dicaLiteral(dica.join(u'\n')));
    setAccessibleName(rotulo->text());
    updateGeometry();
}

void ObjetivoDaConversa::tocar() {
    // The tab is requested before the panel opens, so a panel built by the callback already finds
    // it. Without a callback the request simply waits to be taken.
    objetivo_conversa::pedidoDeAbaDasTarefas().pedir(u"longa"_s);
    if (_abrirTarefas) _abrirTarefas();
}

void ObjetivoDaConversa::mouseReleaseEvent(QMouseEvent* evento) {
    // Acts on release and only inside the chip, so dragging out before letting go cancels the
    // click, as with a button.
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) tocar();
}

void ObjetivoDaConversa::keyPressEvent(QKeyEvent* evento) {
    // Gives the keyboard the same action as the mouse; other keys go on to QFrame, so shortcuts
    // and focus moves still work.
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter || evento->key() == Qt::Key_Space)
        return tocar();
    QFrame::keyPressEvent(evento);
}

// ---- The long-task card

CartaoDaTarefaLonga::CartaoDaTarefaLonga(QString conversaId, const Provedores& provedores, QWidget* pai,
                                         RegistrosDaTarefaLonga registros)
    : OuveTarefaLonga(pai, registros), _conversaId(std::move(conversaId)), _provedores(provedores) {
    setObjectName(u"tarefa-longa-da-conversa"_s);
    // The card is as tall as its content (its buttons may wrap); the rest stays below it.
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    // The stretch is added before the first rebuild, and each body goes in at index 0, which keeps
    // it above the stretch and at the top.
    coluna->addStretch(1);
    reconstruir();
}

void CartaoDaTarefaLonga::reconstruir() {
    // The registries change often while a mission runs (a tick a second, every task's news):
    // a press on Retomar or Pausar is never swallowed by a rebuild before its release.
    if (componentes::adiarAteSoltar(_corpo, this, [this] { reconstruir(); })) return;
    const std::optional<MissaoLonga> m =
        objetivo_conversa::tarefaLongaVisivel(_conversaId, _registros.tarefas, _registros.missoes);
    // Done for both outcomes below, so the empty message never leaves a clock running.
    _acertarRelogio(m);
    componentes::tirarDaTela(_corpo);
    // Cleared before either branch makes its own body, so the pointer does not keep naming the one
    // just taken away.
    _corpo = nullptr;
    const tema::Cores& c = tema::atual().cores();
    if (!m) {
        auto* vazio = componentes::textoSimples(
            idioma::t(u"Nenhuma tarefa longa nesta conversa. Quando a IA trabalha em várias rodadas no "
                      u"modo Code, a meta, o progresso e os controles aparecem aqui."_s),
            12.5, c.naSuperficieVariante);
        vazio->setObjectName(u"sem-tarefa-longa"_s);
        vazio->setWordWrap(true);
        vazio->setAlignment(Qt::AlignCenter);
        vazio->setContentsMargins(tema::espaco::g, tema::espaco::gg, tema::espaco::g, tema::espaco::gg);
        _corpo = vazio;
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, vazio);
        return;
    }
    const QColor cor = objetivo_conversa::corDoEstado(m->estado);
    const bool parada = objetivo_conversa::pareceParada(m->estado);
    auto* cartao = new QFrame;
    cartao->setObjectName(u"cartao-tarefa-longa"_s);
    cartao->setAttribute(Qt::WA_StyledBackground);
    cartao->setStyleSheet(
        u"QFrame#cartao-tarefa-longa { background: %1; border: 1px solid %2; border-radius: 14px; }"_s.arg(
            tema::css(c.containerMaisBaixo), tema::css(c.cartaoBorda)));
    auto* coluna = new QVBoxLayout(cartao);
    coluna->setContentsMargins(14, 12, 14, 12);
    coluna->setSpacing(8);

    auto* topo = new QHBoxLayout;
    topo->setSpacing(8);
    auto* quadrado = new QFrame;
    quadrado->setObjectName(u"quadrado"_s);
    quadrado->setFixedSize(26, 26);
    quadrado->setStyleSheet(u"QFrame#quadrado { background: %1; border: none; border-radius: 7px; }"_s.arg(
        tema::css(comAlfa(cor, 0.14))));
    auto* noQuadrado = new QHBoxLayout(quadrado);
    noQuadrado->setContentsMargins(0, 0, 0, 0);
    noQuadrado->addWidget(componentes::iconeFixo(iconeDoEstado(m->estado), cor, 16), 0, Qt::AlignCenter);
    topo->addWidget(quadrado);
    const QString cabeca =
        idioma::t(u"Tarefa longa"_s) + u" · "_s + objetivo_conversa::estadoDaTarefaLonga(*m);
    auto* titulo = new LinhaCortada;
    titulo->setTextFormat(Qt::PlainText);
    titulo->setStyleSheet(componentes::estiloDeTextoSimples(13, cor, true));
    titulo->setObjectName(u"estado-da-tarefa-longa"_s);
    // The label's size hint follows the text already cut, so a layout that honoured it would feed
    // the cut back into the width. Ignored leaves the width to the row's stretch alone.
    titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Applies the style sheet's font now; definir measures right away and would otherwise cut the
    // title by the metrics of the old font.
    titulo->ensurePolished();
    titulo->definir(cabeca);
    topo->addWidget(titulo, 1);
    topo->addWidget(textoDoTempo(objetivo_conversa::tempo(m->duracao()), 12));
    coluna->addLayout(topo);

    // The goal: at most three lines, ellipsis after.
    auto* meta = new RotuloLimitado(m->pedido, 3);
    meta->setTextFormat(Qt::PlainText);
    meta->setStyleSheet(componentes::estiloDeTextoSimples(13.5, c.naSuperficie));
    meta->ensurePolished();
    meta->setObjectName(u"meta-da-tarefa-longa"_s);
    meta->setToolTip(componentes::dicaLiteral(m->pedido));
    coluna->addWidget(meta);

    const QString passo = proximoPassoDe(*m);
    // The step is shown only when the mission looks paused, the same rule as the chip's tooltip;
    // while it runs, the card leaves it out.
    if (parada && !passo.isEmpty()) {
        auto* motivo = componentes::textoSimples(passo, 12.5, cor);
        motivo->setObjectName(u"motivo-da-tarefa-longa"_s);
        motivo->setWordWrap(true);
        coluna->addWidget(motivo);
    }

    QStringList detalhes = {idioma::t(u"Ciclo"_s) + u' ' + QString::number(m->ciclo)};
    // Counts the conversation's agents in any state, finished ones too, so the figure is how many
    // there have been and not how many are working. With cycle 3 and two agents the line reads
    // "Ciclo 3 · 2 agentes", then the model's label if one is recorded; zero agents are left out.
    qsizetype agentes = 0;
    for (const Tarefa& t : _registros.tarefas.tudo())
        if (t.conversaId == _conversaId && t.tipo == models::TipoTarefa::agente) ++agentes;
    if (agentes > 0)
        detalhes << QString::number(agentes) + u' ' + idioma::t(agentes == 1 ? u"agente"_s : u"agentes"_s);
    if (!m->modelo.trimmed().isEmpty()) detalhes << _provedores.rotuloDoModelo(m->modelo);
    auto* linhaDeDetalhes = componentes::textoSimples(detalhes.join(u" · "_s), 12, c.naSuperficieVariante);
    linhaDeDetalhes->setObjectName(u"detalhes-da-tarefa-longa"_s);
    coluna->addWidget(linhaDeDetalhes);

    // The controls wrap to a second row in a narrow panel.
    auto* linhaDeBotoes = new QWidget;
    auto* botoes = new LayoutDeFluxo(6, 6, Qt::AlignLeft, linhaDeBotoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    // A guarded pointer turns null when the card is destroyed; the handlers that enter a member
    // coroutine test it first.
    QPointer<CartaoDaTarefaLonga> eu = this;
    const QString id = _conversaId;
    // Captures by reference, so it may only be used during this rebuild. The key becomes the
    // object name, by which the button can be found or styled.
    auto botao = [&](const QString& chave, const QString& rotulo, const QString& icone,
                     const QColor& corDoIcone) {
        auto* b = componentes::botao(rotulo, "contorno");
        b->setObjectName(chave);
        b->setIcon(recursos::iconeDaInterface(icone, corDoIcone));
        b->setCursor(Qt::PointingHandCursor);
        botoes->addWidget(b);
        return b;
    };
    // Exactly one of Retomar and Pausar exists at a time, and the next rebuild swaps them once the
    // state changes.
    if (parada) {
        connect(botao(u"retomar-objetivo"_s, idioma::t(u"Retomar"_s), u"play"_s, c.primaria),
                &QPushButton::clicked, this, [eu] {
                    if (eu) assincrono::soltar(eu->_retomar(), u"[tarefa longa] retomar: "_s);
                });
    } else {
        connect(botao(u"pausar-objetivo"_s, idioma::t(u"Pausar"_s), u"pausa"_s, c.primaria),
                &QPushButton::clicked, this,
                [this, id] {
                    // Pausing needs nothing from the card after it starts: it gets a copy of the
                    // id and the registries themselves, so it carries on if the card is rebuilt or
                    // closed.
                    assincrono::soltar(objetivo_conversa::pausar(id, servicos::sessoesDoTurno(), _registros.tarefas,
                                                                 _registros.missoes),
                                       u"[tarefa longa] pausar: "_s);
                });
    }
    connect(botao(u"editar-objetivo"_s, idioma::t(u"Editar meta"_s), u"editar"_s, c.primaria),
            &QPushButton::clicked, this, [eu] {
                if (eu) assincrono::soltar(eu->_editar(), u"[tarefa longa] editar: "_s);
            });
    QPushButton* encerrar =
        botao(u"encerrar-objetivo"_s, idioma::t(u"Descartar"_s), u"fechar"_s, c.naSuperficieVariante);
    encerrar->setStyleSheet(u"color: %1;"_s.arg(tema::css(c.naSuperficieVariante)));
    connect(encerrar, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->_descartar(), u"[tarefa longa] descartar: "_s);
    });
    coluna->addWidget(linhaDeBotoes);
    _corpo = cartao;
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, cartao);
}

QCoro::Task<> CartaoDaTarefaLonga::_retomar() {
    QPointer<CartaoDaTarefaLonga> eu = this;
    const QString id = _conversaId;
    auto retomada = objetivo_conversa::retomar(id, servicos::missoes(), _registros.tarefas, _registros.missoes);
    const bool comecou = co_await std::move(retomada);
    // The wait may have outlasted the card, so the pointer is tested before it is used. A card no
    // longer on screen gives no notice either, as the person has moved on.
    if (comecou || !eu || !eu->isVisible()) co_return;
    const std::optional<QString> recusa = objetivo_conversa::recusaDaRetomada(id);
    // Prefers the recorded reason. The general text covers a refusal without one, such as a
    // mission with no last message, which retomar turns down before asking for the turn.
    AvisoNoTopo::avisarNoTopo(
        eu, recusa ? *recusa : idioma::t(u"Não há um checkpoint seguro disponível para retomar."_s));
}

QCoro::Task<> CartaoDaTarefaLonga::_editar() {
    const QString id = _conversaId;
    // Read again at the click, since the mission may have ended after the card was drawn; then
    // there is no goal to edit and no dialog opens. The field starts with the goal as it stands
    // now.
    const std::optional<MissaoLonga> m =
        objetivo_conversa::tarefaLongaVisivel(id, _registros.tarefas, _registros.missoes);
    if (!m) co_return;
    auto dialogo =
        dialogo_de_texto::pedir(this, formaDoPedido(idioma::t(u"Editar a meta"_s), QString(), m->pedido));
    const std::optional<QString> texto = co_await std::move(dialogo);
    auto troca = objetivo_conversa::atualizarObjetivo(id, texto, _registros.missoes);
    co_await std::move(troca);
}

QCoro::Task<> CartaoDaTarefaLonga::_descartar() {
    const QString id = _conversaId;
    dialogo_de_texto::Forma forma = formaDoPedido(
        idioma::t(u"Descartar a tarefa longa?"_s),
        idioma::t(u"A tarefa longa e os agentes desta conversa serão interrompidos. O histórico e os "
                  u"checkpoints permanecem salvos."_s),
        std::nullopt);
    forma.aceitar = idioma::t(u"Descartar"_s);
    forma.tonal = true;
    auto dialogo = dialogo_de_texto::pedir(this, std::move(forma));
    const std::optional<QString> sim = co_await std::move(dialogo);
    // Only the presence of an answer counts, not its text, since there is no field to fill in;
    // with none, nothing has been stopped yet.
    if (!sim) co_return;
    auto descarte =
        objetivo_conversa::descartar(id, servicos::sessoesDoTurno(), _registros.tarefas, _registros.missoes);
    co_await std::move(descarte);
}
