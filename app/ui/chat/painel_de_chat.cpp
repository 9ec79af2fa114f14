/*
 * Shows one conversation as a self-contained panel: a header, a work strip, the messages with an
 * optional side view, the queue, the objective chip and the composer. Signals from the shared
 * services land in `_mudou`, which repaints from memory through `_reconstruir`, or reads the
 * database again through `_recarregar` when a turn starts or ends. `_reconstruir` merges the
 * stored messages with the live answer and hands them down; the header, rows, side view and empty
 * state are remade only when a signature or key differs. Coroutines copy what they need before
 * waiting and test a QPointer afterwards, because the panel can close meanwhile.
 */
#include "ui/chat/painel_de_chat.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/conversas/revisao_das_fixadas.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/fila_prompts/indisponibilidade_da_fila.h"
#include "core/indice/atalhos_compositor.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/automacoes_lumora_page/automacoes_lumora_page.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/chat/acoes_da_bancada.h"
#include "ui/chat/aviso_do_motor.h"
#include "ui/chat/botao_de_painel.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/historico_da_conversa.h"
#include "ui/chat/mcp_conversa.h"
#include "ui/chat/mencoes_compositor.h"
#include "ui/chat/menu_conversa.h"
#include "ui/chat/preparo_de_anexos.h"
#include "ui/chat/resumo_painel.h"
#include "ui/chat/sanfona_de_acoes.h"
#include "ui/conta/provider_page.h"
#include "ui/filas/painel_da_fila.h"
#include "ui/mensagem/acoes_mensagem_pessoal.h"
#include "ui/mensagem/contexto_da_mensagem.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/mensagem_viva.h"
#include "ui/mensagem/message_view.h"
#include "ui/navegacao/conversation_header.h"
#include "ui/tarefas/objetivo_conversa.h"
#include "ui/tarefas/tarefas_painel.h"
#include "ui/terminal_view/terminal_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace painel_de_chat {

// Queued messages are dropped first, then the live answer is merged by id. Example: stored a, b
// (queued) and c with a live c gives two rows, a and the copy that `mensagemMaisAvancadaVisual`
// picks for c; a live d would be added as a third.
QList<Message> mensagensNaTela(const QList<Message>& guardadas, const std::optional<Message>& viva) {
    QList<Message> mostradas;
    for (const Message& m : guardadas)
        if (m.status != QLatin1StringView(models::statusNaFila)) mostradas << m;
    if (viva) {
        auto it = std::find_if(mostradas.begin(), mostradas.end(),
                               [&](const Message& m) { return m.id == viva->id; });
        if (it != mostradas.end())
            *it = chat_page::mensagemMaisAvancadaVisual(*it, *viva);
        else
            mostradas << *viva;
    }
    // The sort has to be stable: messages with the same `createdAt` keep the order they came in. A
    // question and a live answer both stamped 1000 stay question first, since the live one was
    // appended after it.
    std::stable_sort(mostradas.begin(), mostradas.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
    return mostradas;
}

// The ZU flag is tested first, so a conversation marked both ZU and code gives `zuSuporte`.
// Without a conversation the settings alone decide between the other two.
ContextoVisual contextoVisual(const AjustesDaConversa& ajustes, const std::optional<Conversation>& conversa) {
    if (conversa && conversa->zu) return ContextoVisual::zuSuporte;
    return ajustes.modoCodigoDe(conversa) ? ContextoVisual::vibeCoding : ContextoVisual::chatAgent;
}

// A conversation with no terminal yet counts as local, the same as one whose terminal is not on
// SSH.
QString rotuloDoLugar(const QString& conversaId, Terminais& terminais, const Projetos& projetos) {
    const std::shared_ptr<Terminal> terminal = terminais.porId(conversaId);
    if (!terminal || !terminal->emSsh()) return idioma::t(u"Neste aparelho"_s);
    // The server's nickname is the one of the project registered on it.
    for (const Projeto& p : projetos.todos())
        if (p.host == terminal->host && p.usuario == terminal->usuario && p.porta == terminal->porta &&
            !p.apelido.trimmed().isEmpty())
            return p.apelido.trimmed();
    // Reached when no project matches host, user and port together, or when those that match have
    // a blank nickname. The search goes on past a blank one, so a second project on the same
    // server can still supply the name.
    return idioma::t(u"Remoto"_s);
}

// An empty result means the window opened and there is nothing to tell; the other outcomes each
// give a text for the notice.
std::optional<QString> avisoDaJanela(ResultadoJanelaFlutuante resultado) {
    switch (resultado) {
    case ResultadoJanelaFlutuante::abriu:
        return std::nullopt;
    case ResultadoJanelaFlutuante::jaAberta:
        return idioma::t(u"Esta conversa já está aberta em outra janela."_s);
    case ResultadoJanelaFlutuante::limite:
        return idioma::t(u"Você pode manter até 2 conversas em janelas flutuantes."_s);
    case ResultadoJanelaFlutuante::indisponivel:
        return idioma::t(u"Janelas flutuantes estão disponíveis no Lumora para Windows."_s);
    case ResultadoJanelaFlutuante::falhou:
        return idioma::t(u"Não consegui abrir esta conversa em outra janela."_s);
    }
    return std::nullopt;
}

// The order here is the order of the header's buttons. The keys are the ones `_atualizarVista`
// compares when it makes the side widget, so a new entry also needs a branch there, or its button
// would open nothing.
const QList<VistaDoPainel>& vistasDoPainel() {
    static const QList<VistaDoPainel> vistas{
        {u"resumo"_s, Painel::resumo}, {u"term"_s, Painel::terminal}, {u"tasks"_s, Painel::tarefas}};
    return vistas;
}

} // namespace painel_de_chat

namespace {

// Shows or hides `fila` (a row around the watched widget) with that widget, so the row's
// margins take no room while there is nothing in it.
class SegueVisibilidade : public QObject {
public:
    // The watched widget is the parent, so the filter lives exactly as long as it does. The row is
    // held by a QPointer because it may go first.
    SegueVisibilidade(QWidget* vigiado, QWidget* fila) : QObject(vigiado), _fila(fila) {
        vigiado->installEventFilter(this);
        // `isVisibleTo` asks whether the widget would show if the row did. Plain `isVisible` is
        // false until the window is on screen and would hide the row at the start for no reason.
        _fila->setVisible(vigiado->isVisibleTo(_fila));
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // The "ToParent" events arrive even while the row itself is hidden. An ordinary Show event
        // would not reach a child of a hidden row, so the row could never come back.
        if (e->type() == QEvent::ShowToParent && _fila) _fila->show();
        if (e->type() == QEvent::HideToParent && _fila) _fila->hide();
        // The event is only observed; false lets the widget handle it as usual.
        return false;
    }

private:
    QPointer<QWidget> _fila;
};

QColor corDoContorno() {
    const tema::Cores& cores = tema::atual().cores();
    return cores.contornoVariante.isValid() ? cores.contornoVariante : cores.naSuperficie;
}

} // namespace

// ---- Building

PainelDeChat::PainelDeChat(QString conversaId, ServicosDoChat servicos, QWidget* pai)
    : QFrame(pai), _servicos(servicos), _aberta(servicos.conversaAberta), _ajustes(servicos.ajustes),
      _provedores(servicos.provedores), _sessao(servicos.sessaoDaConta), _motor(servicos.motor),
      _sessoes(servicos.sessoes), _listaDeConversas(servicos.lista), _id(std::move(conversaId)) {
    setObjectName(u"mosaico-"_s + _id);
    // The callbacks below hold a QPointer rather than `this`: called after the panel is gone, they
    // give an empty value or do nothing.
    QPointer<PainelDeChat> eu = this;
    EstadoDoCompositor::Dono dono;
    dono.conversaId = _id;
    dono.conversa = [eu] { return eu ? eu->_conversa : std::nullopt; };
    dono.mensagens = [eu] { return eu ? eu->_mensagens : QList<Message>{}; };
    dono.avisar = [eu](const QString& texto, bool) {
        if (eu) eu->_aviso(texto);
    };
    // The turn's start was stored: the panel reads its conversation again.
    dono.depoisDeEntregar = [eu]() -> QCoro::Task<> {
        if (!eu) co_return;
        auto recarga = eu->_recarregar();
        co_await std::move(recarga);
    };
    // Has to exist before `_montar`, which asks it for the composer's first entries.
    _estado = new EstadoDoCompositor(std::move(dono), this, _servicos);
    // The starting point for `_mudou`: a turn already running when the panel opens is not taken
    // for one that has just begun.
    _gerando = _sessoes.conversaGerando(_id);
    _montar();
    connect(&_aberta, &ConversaAberta::mudou, this, &PainelDeChat::_mudou);
    connect(&_ajustes, &AjustesDaConversa::mudou, this, &PainelDeChat::_mudou);
    connect(&_motor, &MotorDoTurno::mudou, this, &PainelDeChat::_mudou);
    connect(&_sessoes, &SessoesDoTurno::mudou, this, &PainelDeChat::_mudou);
    // The live answer repaints only its own panel.
    connect(&_sessoes, &SessoesDoTurno::respostaVivaMudou, this, [this](const QString& conversaId) {
        if (conversaId == _id) _mudou();
    });
    connect(&_servicos.tarefas, &Tarefas::mudou, this, &PainelDeChat::_mudou);
    connect(_estado, &EstadoDoCompositor::mudou, this, &PainelDeChat::_reconstruir);
    // Changing the generation alters the version of each row, and clearing the two signatures
    // makes the header and the empty state differ from what was built. The rebuild then redoes
    // them although the conversation's data is the same.
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, [this] {
        ++_geracaoDasLinhas;
        _assinaturaDoCabecalhoFeita.clear();
        _assinaturaDoVazio.clear();
        _estilizar();
        _reconstruir();
    });
    // This first pass runs with nothing loaded: it gives a blank header band and an empty list.
    // The load started next fills the panel through a second `_reconstruir`.
    _reconstruir();
    assincrono::soltar(_recarregar(), u"[mosaico] recarregar: "_s);
}

PainelDeChat::~PainelDeChat() {
    // Cut here rather than left to QObject's destructor, which runs only after this class's own
    // members are destroyed. A signal in between would call `_mudou` on a half-destroyed panel.
    disconnect(&_aberta, nullptr, this, nullptr);
    disconnect(&_ajustes, nullptr, this, nullptr);
    disconnect(&_motor, nullptr, this, nullptr);
    disconnect(&_sessoes, nullptr, this, nullptr);
    // Nothing of the prompt state reaches the panel while its children go.
    disconnect(_estado, nullptr, this, nullptr);
    // Called while the prompt state is still whole; as a child of the panel, it is deleted later,
    // by QObject's destructor.
    _estado->preparo()->dispose();
}

// Colours are read from the theme at paint time, so a repaint is all the panel's own surface
// needs.
void PainelDeChat::_estilizar() {
    update();
}

void PainelDeChat::paintEvent(QPaintEvent*) {
    // Painted rather than styled: a style sheet here would restyle every row inside.
    QPainter p(this);
    p.fillRect(rect(), tema::atual().cores().fundo);
    p.fillRect(QRect(0, 0, 1, height()), corDoContorno());
}

void PainelDeChat::_montar() {
    _estilizar();
    _coluna = new QVBoxLayout(this);
    // The one pixel on the left is kept free for the line that `paintEvent` draws there; without
    // it the children would cover the line.
    _coluna->setContentsMargins(1, 0, 0, 0);
    _coluna->setSpacing(0);
    _cabecalho = new QWidget;
    _cabecalho->setFixedHeight(44);
    _coluna->addWidget(_cabecalho);
    _faixa = new FaixaDeTrabalhoView({});
    _coluna->addWidget(_faixa);
    _avisoDoMotor = new AvisoDoMotorDaConversa(_id, _ajustes, nullptr, _servicos.avisos);
    _coluna->addWidget(_avisoDoMotor);

    _corpo = new QStackedWidget;
    _lista = new ListaDeMensagens;
    _lista->setObjectName(u"lista-do-painel"_s);
    // 6 above the first row and 10 below the last.
    _lista->definirMargens(QMargins(tema::espaco::p, 6, tema::espaco::p, 10));
    _lista->definirEspacamento(tema::espaco::p);
    // The list asks for rows by index into `_linhas`, so `_linhas` must be filled before the list
    // is given its keys, as `_atualizarLinhas` does.
    _lista->definirConstrutor([this](int i) { return _construirLinhaViva(i); });
    // A guess at a row's height before it is built. Example: width 600 gives 600 / 8 = 75
    // characters a line; a text of 300 characters with 2 line breaks counts 4 + 2 + 1 = 7 lines,
    // so 64 + 22 * 7 = 218 pixels.
    _lista->definirEstimativa([this](int i, int largura) {
        if (i < 0 || i >= _linhas.size()) return 120;
        const QString texto = _linhas.at(i).mensagem.text();
        // Between 20 and 95 characters a line: widths over 760 count as 760, and the lower bound
        // also keeps the next division away from zero when the width is still 0.
        const int porLinha = std::max(20, std::min(largura, 760) / 8);
        const int linhas = int(texto.size() / porLinha) + int(texto.count(u'\n')) + 1;
        // The cap on lines holds the estimate to 64 + 22 * 4000 = 88064 pixels, however long the
        // text.
        return 64 + 22 * std::min(linhas, 4000);
    });
    _corpo->addWidget(_lista);
    _caixaDoVazio = new QWidget;
    _caixaDoVazio->setObjectName(u"vazio-do-painel"_s);
    auto* centro = new QVBoxLayout(_caixaDoVazio);
    centro->setContentsMargins(20, 20, 20, 20);
    // Two stretches, so that the empty state, which `_reconstruir` inserts at index 1, sits
    // between them and is centred vertically.
    centro->addStretch(1);
    centro->addStretch(1);
    _corpo->addWidget(_caixaDoVazio);
    // The body: the messages, and the side view beside them (five shares to four).
    auto* miolo = new QWidget;
    miolo->setObjectName(u"miolo-do-painel"_s);
    auto* linhaDoMiolo = new QHBoxLayout(miolo);
    linhaDoMiolo->setContentsMargins(0, 0, 0, 0);
    linhaDoMiolo->setSpacing(0);
    // With the Ignored policy the contents' preferred widths do not count, so the stretch factors
    // alone share the width. Example: 901 pixels less the divider's 1 leaves 900, split into 500
    // for the messages and 400 for the side view.
    _corpo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    linhaDoMiolo->addWidget(_corpo, 5);
    _divisorDaVista = new QWidget;
    _divisorDaVista->setObjectName(u"divisor-da-vista"_s);
    _divisorDaVista->setFixedWidth(1);
    _divisorDaVista->setAttribute(Qt::WA_StyledBackground);
    _divisorDaVista->hide();
    linhaDoMiolo->addWidget(_divisorDaVista);
    _ladoDaVista = new QWidget;
    _ladoDaVista->setObjectName(u"lado-do-painel"_s);
    _ladoDaVista->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* lado = new QVBoxLayout(_ladoDaVista);
    lado->setContentsMargins(0, 0, 0, 0);
    _ladoDaVista->hide();
    linhaDoMiolo->addWidget(_ladoDaVista, 4);
    _coluna->addWidget(miolo, 1);

    // The queue panel shows itself when it holds something; its place goes while the
    // conversation waits for a place to run code.
    _fila = new PainelDaFilaDaConversa(_id, true);
    // A wrapper with its own visibility: `_reconstruir` hides this one while a place is awaited,
    // without disturbing the show and hide that the queue panel decides for itself.
    _lugarDaFila = new QWidget;
    auto* lugar = new QVBoxLayout(_lugarDaFila);
    lugar->setContentsMargins(0, 0, 0, 0);
    lugar->addWidget(_fila);
    _coluna->addWidget(_lugarDaFila);

    // The long task of this conversation; its tasks open in the side view. Without a mission
    // the chip and its row take no room.
    // Made inside the panel: shown on its own it would open as a window of its own.
    auto* faixaDoObjetivo = new QWidget(this);
    faixaDoObjetivo->setObjectName(u"faixa-do-objetivo"_s);
    QPointer<PainelDeChat> eu = this;
    _objetivo = new ObjetivoDaConversa(
        _id,
        [eu] {
            if (eu) eu->_mostrarVista(u"tasks"_s);
        },
        faixaDoObjetivo);
    auto* linhaDoObjetivo = new QHBoxLayout(faixaDoObjetivo);
    linhaDoObjetivo->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, 0);
    linhaDoObjetivo->addWidget(_objetivo);
    linhaDoObjetivo->addStretch(1);
    // No pointer needs keeping: the constructor makes `_objetivo` the parent and installs the
    // filter.
    new SegueVisibilidade(_objetivo, faixaDoObjetivo);
    _coluna->addWidget(faixaDoObjetivo);

    // Only the first entries; `_atualizarCompositor` passes a full set, with the callbacks and the
    // messages, on each rebuild.
    CompositorDaConversa::Entradas e = _estado->entradas();
    e.donoDoDitado = this;
    _compositor = new CompositorDaConversa(std::move(e), _servicos);
    // `_reconstruir` shows and hides the composer through `parentWidget()`, so this wrapper has to
    // stay its direct parent. That way the margins disappear along with it.
    auto* margem = new QWidget;
    auto* h = new QHBoxLayout(margem);
    h->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::p);
    h->addWidget(_compositor);
    _coluna->addWidget(margem);
}

// Worked out anew at each call from the stored messages and the current live one, so there is no
// cached list to keep in step.
QList<Message> PainelDeChat::naTela() const {
    return painel_de_chat::mensagensNaTela(_mensagens, _sessoes.mensagemViva(_id));
}

bool PainelDeChat::aguardandoLugar() const {
    // Before the first load both flags are passed as false and the project as an empty name.
    const bool codigo = _conversa && _conversa->codigo;
    const bool zu = _conversa && _conversa->zu;
    return contexto_conversa::aguardandoLugarDoCodigo(
        codigo, zu, _conversa ? _conversa->projeto.trimmed() : QString(), naTela().isEmpty());
}

// ---- Following the central state

void PainelDeChat::_mudou() {
    // Compared with the value remembered in `_gerando`: a difference either way is a turn's start
    // or end. An equal value, as on each piece of a streaming answer, costs only a repaint from
    // memory and no database read.
    const bool agora = _sessoes.conversaGerando(_id);
    if (agora == _gerando) {
        _reconstruir();
        return;
    }
    // A turn started or ended: the stored messages are read again.
    _gerando = agora;
    // `_gerando` is already updated here, so signals that come while the load waits take the short
    // path above instead of starting more loads.
    assincrono::soltar(_recarregar(), u"[mosaico] recarregar: "_s);
}

QCoro::Task<> PainelDeChat::_recarregar() {
    QPointer<PainelDeChat> eu = this;
    // Each load takes the next number and goes on after a wait only if it is still the newest.
    // Example: load 4 waits while load 5 starts; `_recargas` is then 5, so load 4 stops and cannot
    // put older data over newer.
    const qint64 numero = ++_recargas;
    const QString id = _id;
    const std::function<Db&()> banco = _servicos.banco;
    AreaTrabalho& area = _servicos.area;
    auto lerConversa = banco().getConversation(id);
    const std::optional<Conversation> conversa = co_await std::move(lerConversa);
    if (!eu || eu->_recargas != numero) co_return;
    // The closing is left for the next pass of the event loop, so the panel is not removed from
    // inside its own coroutine. The timer holds the area and the id, not the panel, and still
    // works if the panel goes first.
    if (!conversa) {
        // Deleted elsewhere (or never stored): the panel leaves the mosaic.
        QTimer::singleShot(0, [&area, id] { area.fecharDoMosaico(id); });
        co_return;
    }
    auto lerMensagens = banco().listMessages(id);
    QList<Message> mensagens = co_await std::move(lerMensagens);
    if (!eu || eu->_recargas != numero) co_return;
    // Both reads have finished before any member changes, so no rebuild sees the new conversation
    // with the old messages.
    eu->_conversa = conversa;
    eu->_mensagens = std::move(mensagens);
    // Tells "no messages" from "not read yet": without it the invitation of the empty state would
    // flash before the first load ends.
    eu->_carregada = true;
    eu->_reconstruir();
    eu->_paraOFim();
}

void PainelDeChat::_paraOFim() {
    QPointer<PainelDeChat> eu = this;
    // Waits for the next pass of the event loop, after the rebuild that precedes it has returned.
    // A list that is hidden or has no width is left where it is.
    QTimer::singleShot(0, this, [eu] {
        if (eu && eu->_lista->isVisible() && eu->_lista->width() > 0) eu->_lista->rolarParaOFim();
    });
}

void PainelDeChat::_reconstruir() {
    VigiaDeTravamento::marcar(u"painel:montar"_s);
    const SessoesDoTurno& e = _sessoes;
    const bool gerando = e.conversaGerando(_id);
    // Taken once and passed down, so the strip, the rows and the composer of one rebuild all work
    // from the same messages.
    const QList<Message> mostradas = naTela();
    const bool esperando = aguardandoLugar();

    _montarCabecalho();
    _atualizarFaixa(mostradas, gerando);

    if (mostradas.isEmpty() && _carregada) {
        // The empty state: choose the project's folder first in code mode, else an invitation.
        const QString assinatura =
            QString::number(int(esperando)) + Idioma::codigo() + QString::number(int(tema::atual().escuro()));
        // The signature holds what the empty state's look depends on: waiting or not, language and
        // theme. The widget is kept while they are the same, since this runs on each change of the
        // services.
        if (assinatura != _assinaturaDoVazio || !_vazio) {
            _assinaturaDoVazio = assinatura;
            EstadoDaSuperficie::Campos c;
            c.compacta = true;
            if (esperando) {
                c.titulo = idioma::t(u"Escolha a pasta do projeto."_s);
                c.mensagem = idioma::t(
                    u"No modo código a IA mexe em arquivos — ela precisa saber onde. Pode ser uma pasta deste aparelho, de um servidor por SSH ou de outro aparelho seu."_s);
                c.tom = TomDaSuperficie::informativo;
                c.rotuloDaAcao = idioma::t(u"Abrir"_s);
                QPointer<PainelDeChat> eu = this;
                c.acao = [eu] {
                    if (eu) assincrono::soltar(eu->_abrirNoChatPrincipal(), u"[mosaico] abrir: "_s);
                };
            } else {
                c.titulo = idioma::t(u"Nenhuma mensagem ainda."_s);
                c.mensagem = idioma::t(u"Escreva abaixo para começar esta conversa."_s);
                c.tom = TomDaSuperficie::neutro;
            }
            auto* novo = new EstadoDaSuperficie(std::move(c));
            auto* centro = static_cast<QVBoxLayout*>(_caixaDoVazio->layout());
            // Hidden at once but deleted later: the old widget's own action may still be on the
            // call stack when a rebuild gets here.
            if (_vazio) {
                centro->removeWidget(_vazio);
                _vazio->hide();
                _vazio->deleteLater();
            }
            _vazio = novo;
            centro->insertWidget(1, _vazio);
        }
        _corpo->setCurrentWidget(_caixaDoVazio);
    } else {
        _corpo->setCurrentWidget(_lista);
    }
    _atualizarLinhas(mostradas, gerando);

    _lugarDaFila->setVisible(!esperando);
    // While the conversation waits for its project the chip is given no conversation at all; the
    // id comes back once the wait is over.
    _objetivo->definirConversa(esperando ? std::nullopt : std::optional<QString>(_id));
    _atualizarVista();
    _atualizarBotoesDeVista();
    _compositor->parentWidget()->setVisible(!esperando);
    _atualizarCompositor(mostradas, gerando);
}

// ---- Header and strip

QString PainelDeChat::_assinaturaDoCabecalho() const {
    // What the header shows has to be represented here: a value left out would change without the
    // header being made again. The selection and activity of the view buttons are left out on
    // purpose, as `_atualizarBotoesDeVista` sets them in place.
    const SessoesDoTurno& e = _sessoes;
    if (!_conversa) return u"vazio"_s + QString::number(int(tema::atual().escuro()));
    return QStringList{_conversa->title,
                       _conversa->projeto,
                       QString::number(int(_conversa->zu)),
                       QString::number(int(_conversa->codigo)),
                       QString::number(int(_conversa->pinned)),
                       QString::number(int(contexto())),
                       QString::number(int(aguardandoLugar())),
                       QString::number(int(e.conversaGerando(_id))),
                       QString::number(int(_aberta.regrasDoProjetoAtivasEm(_id))),
                       QString::number(int(tema::atual().escuro())),
                       Idioma::codigo()}
        .join(u'|');
}

void PainelDeChat::_montarCabecalho() {
    const QString assinatura = _assinaturaDoCabecalho();
    // Rebuilds come with each change of a streaming answer. Without this return the buttons would
    // be replaced under the pointer each time, with their hover and pressed states lost.
    if (assinatura == _assinaturaDoCabecalhoFeita) return;
    _assinaturaDoCabecalhoFeita = assinatura;
    QWidget* novo = nullptr;
    if (!_conversa) {
        // A blank band until the first load.
        novo = new QWidget;
        novo->setFixedHeight(44);
    } else {
        const SessoesDoTurno& e = _sessoes;
        QPointer<PainelDeChat> eu = this;
        QList<QWidget*> acoes;
        MenuDaConversa::Dados menu;
        menu.conversa = _conversa;
        menu.abrirEmJanela = [eu] {
            if (eu) assincrono::soltar(eu->abrirEmNovaJanelaParaTeste(), u"[mosaico] janela: "_s);
        };
        auto* botaoMenu = new MenuDaConversa(std::move(menu));
        botaoMenu->setObjectName(u"menu-do-painel"_s);
        acoes << botaoMenu;
        if (contexto() == ContextoVisual::vibeCoding && !aguardandoLugar()) {
            auto* projeto = componentes::botaoDeIcone(u"pasta"_s, idioma::t(u"Projeto"_s));
            projeto->setObjectName(u"painel-projeto"_s);
            connect(projeto, &QToolButton::clicked, this, [eu] {
                if (!eu || !eu->_conversa) return;
                assincrono::soltar(eu->_abrirProjetoDesteChat(eu->_conversa->projeto.trimmed()),
                                   u"[mosaico] projeto: "_s);
            });
            acoes << projeto;
        }
        // The old entries point to buttons of the header about to be replaced.
        _botoesDeVista.clear();
        for (const painel_de_chat::VistaDoPainel& v : painel_de_chat::vistasDoPainel()) {
            // The terminal runs the code of a code conversation only.
            if (v.painel == Painel::terminal && contexto() != ContextoVisual::vibeCoding) continue;
            BotaoDePainel::Dados dados;
            dados.icone = acoes_da_bancada::iconeDoPainel(v.painel);
            dados.dica = AreaTrabalho::rotulo(v.painel);
            dados.tocar = [eu, chave = v.chave] {
                if (eu) eu->_alternarVista(chave);
            };
            auto* botao = new BotaoDePainel(std::move(dados), nullptr, _servicos.movimento);
            botao->setObjectName(u"painel-"_s + v.chave);
            // Remembered so that selection and activity can be updated later without making the
            // header again.
            _botoesDeVista.append({v.chave, v.painel, botao});
            acoes << botao;
        }
        auto* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar painel"_s));
        fechar->setObjectName(u"fechar-painel"_s);
        fechar->setIconSize(QSize(15, 15));
        connect(fechar, &QToolButton::clicked, this, [eu] {
            if (eu) eu->_fechar();
        });
        acoes << fechar;
        QWidget* girando = nullptr;
        if (e.conversaGerando(_id)) {
            // The small spinner at the header's start while the conversation generates.
            girando = componentes::girador(15, 1.8);
            girando->setObjectName(u"painel-gerando"_s);
        }
        ConversationHeader::Dados d{44,   _aberta.regrasDoProjetoAtivasEm(_id), *_conversa, girando, nullptr,
                                    acoes};
        auto* cabecalho = new ConversationHeader(std::move(d));
        connect(cabecalho, &ConversationHeader::tocarTitulo, this, [eu] {
            if (eu) assincrono::soltar(eu->_abrirNoChatPrincipal(), u"[mosaico] abrir: "_s);
        });
        novo = cabecalho;
    }
    novo->setObjectName(u"cabecalho-do-painel"_s);
    // `replaceWidget` returns the old widget's layout item, which now belongs to the caller, hence
    // the delete. The old header itself goes through `deleteLater`, because a click on one of its
    // buttons may be what led here.
    delete _coluna->replaceWidget(_cabecalho, novo);
    _cabecalho->hide();
    _cabecalho->deleteLater();
    _cabecalho = novo;
}

void PainelDeChat::_alternarVista(const QString& chave) {
    // The same key closes the view and another one switches to it: "tasks" pressed twice leaves
    // nothing open, while "resumo" then "tasks" leaves "tasks".
    if (_vistaLateral == chave)
        _vistaLateral.reset();
    else
        _vistaLateral = chave;
    _atualizarVista();
    _atualizarBotoesDeVista();
}

void PainelDeChat::_mostrarVista(const QString& chave) {
    // Opens without toggling, so a link to the tasks does not close them when they are already on
    // screen.
    if (_vistaLateral != chave) _alternarVista(chave);
}

// Separates the view chosen from the view shown: `_vistaLateral` keeps "term" outside code mode,
// so the terminal comes back by itself when the mode returns.
std::optional<QString> PainelDeChat::vistaEmEfeito() const {
    // The terminal's view waits, closed, while the conversation is not in code mode.
    if (_vistaLateral == u"term"_s && contexto() != ContextoVisual::vibeCoding) return std::nullopt;
    return _vistaLateral;
}

void PainelDeChat::_atualizarVista() {
    // The key of the view already built is kept as a property on the widget itself, with an empty
    // text standing for none. Equal keys keep the widget, so a repaint does not throw away an open
    // terminal view.
    const QString chave = vistaEmEfeito().value_or(QString());
    const QString feita = _vista ? _vista->property("chave").toString() : QString();
    if (chave != feita) {
        if (_vista) {
            _ladoDaVista->layout()->removeWidget(_vista);
            _vista->hide();
            _vista->deleteLater();
            _vista = nullptr;
        }
        QPointer<PainelDeChat> eu = this;
        if (chave == u"tasks") {
            _vista =
                new TarefasPainel(_id, nullptr, AutomacoesLumoraPage::motoresDoSistema(_servicos.provedores));
            _vista->setObjectName(u"tarefas-mosaico-"_s + _id);
        } else if (chave == u"resumo") {
            // The messages on this panel's screen, never the main chat's.
            _vista = new ResumoPainel([eu] { return eu ? eu->naTela() : QList<Message>{}; }, _id,
                                      _listaDeConversas, _aberta, nullptr, _servicos.avisos);
            _vista->setObjectName(u"resumo-mosaico-"_s + _id);
        } else if (chave == u"term") {
            _vista = new terminal_view::TerminalView(
                _id, _servicos.sessaoDaConta, nullptr,
                {_aberta, _listaDeConversas, _servicos.projetos, _servicos.terminais});
            _vista->setObjectName(u"term-mosaico-"_s + _id);
        }
        if (_vista) {
            _vista->setProperty("chave", chave);
            _ladoDaVista->layout()->addWidget(_vista);
        }
    } else if (auto* resumo = qobject_cast<ResumoPainel*>(_vista)) {
        // The panel's messages changed (a reload, the live answer): the summary follows them.
        resumo->mensagensMudaram();
    }
    // An empty key matches none of the branches above and leaves `_vista` null, which hides both
    // the side and its divider.
    const bool mostrar = _vista != nullptr;
    // Set on each pass, because the outline colour follows the theme and this divider is not drawn
    // by `paintEvent`.
    _divisorDaVista->setStyleSheet(u"background: %1;"_s.arg(tema::css(corDoContorno())));
    _divisorDaVista->setVisible(mostrar);
    _ladoDaVista->setVisible(mostrar);
}

void PainelDeChat::_atualizarBotoesDeVista() {
    // Before the first load the header is a blank band with no buttons, and the work below can be
    // skipped.
    if (_botoesDeVista.isEmpty()) return;
    const SessoesDoTurno& e = _sessoes;
    const QStringList emCurso = e.nomesDeFerramentasEmCursoDe(_id);
    const auto entradas = acoes_da_bancada::entradasDe(_id, _aberta, _sessoes, _servicos.daBancada());
    for (const BotaoDaVista& b : std::as_const(_botoesDeVista)) {
        if (!b.botao) continue;
        BotaoDePainel::Dados d = b.botao->dados();
        d.selecionado = _vistaLateral == b.chave;
        d.atividade = area_trabalho::calcularAtividadeDoPainel(emCurso, b.painel, entradas);
        // A button is touched only when its selection or activity really changed; this method runs
        // on each rebuild.
        if (d.selecionado != b.botao->dados().selecionado || !(d.atividade == b.botao->dados().atividade))
            b.botao->definir(std::move(d));
    }
}

void PainelDeChat::_atualizarFaixa(const QList<Message>& mostradas, bool gerando) {
    const SessoesDoTurno& e = _sessoes;
    FaixaDeTrabalho f;
    f.contexto = contexto();
    f.compacta = true;
    const bool esperando = aguardandoLugar();
    const std::optional<ExecucaoDaTarefa> execucao =
        contexto_conversa::execucaoDaFaixa(gerando, e.mensagemTransmitindoDe(_id), mostradas);
    // Generating without a task's execution means a plain answer is being written; with one, the
    // label comes from the execution's stage instead.
    const bool respondendo = gerando && !execucao;
    QPointer<PainelDeChat> eu = this;
    if (esperando) {
        f.rotuloDaEtapa = idioma::t(u"Aguardando projeto"_s);
        // Choosing the folder happens in the main chat, where the project choice lives.
        f.acaoDaEtapa = [eu](QWidget*) {
            if (eu) assincrono::soltar(eu->_abrirNoChatPrincipal(), u"[mosaico] abrir: "_s);
        };
    } else {
        const std::optional<QString> etapa =
            execucao ? std::optional<QString>(leitura_da_execucao::etapaEfetiva(*execucao)) : std::nullopt;
        f.rotuloDaEtapa = contexto_conversa::rotuloDaEtapa(etapa, respondendo);
        f.etapaEmCurso = contexto_conversa::etapaEmCurso(etapa, respondendo);
    }
    if (f.contexto == ContextoVisual::vibeCoding) {
        const QString projeto = _conversa ? _conversa->projeto.trimmed() : QString();
        // While waiting, the project label stays unset, since the stage label already says that a
        // project is awaited.
        if (!esperando) f.rotuloDoProjeto = projeto.isEmpty() ? idioma::t(u"Sem projeto"_s) : projeto;
        f.rotuloDoLugar = painel_de_chat::rotuloDoLugar(_id, _servicos.terminais, _servicos.projetos);
        // The place can be clicked only when there is a project to open. The name is captured by
        // value, so a later reload of `_conversa` does not affect this action.
        if (!esperando && !projeto.isEmpty())
            f.acaoDoLugar = [eu, projeto](QWidget*) {
                if (eu) assincrono::soltar(eu->_abrirProjetoDesteChat(projeto), u"[mosaico] projeto: "_s);
            };
    }
    const QString mcp = mcp_conversa::rotuloMcpDaConversa(_ajustes, _conversa);
    if (!mcp.isEmpty()) f.rotuloMcp = mcp;
    f.mcpFixo = _ajustes.mcpCravadoNaConversa(_conversa);
    _faixa->definir(std::move(f));
}

// ---- The message rows

void PainelDeChat::_atualizarLinhas(const QList<Message>& mostradas, bool gerando) {
    const SessoesDoTurno& e = _sessoes;
    const std::optional<Message> viva = e.mensagemViva(_id);
    _linhas.clear();
    for (int i = 0; i < mostradas.size(); ++i) {
        chat_page::LinhaDoHistorico l{mostradas[i]};
        // Each row carries what it needs from its neighbour above, so it can be drawn later from
        // its own entry without looking at the list again.
        if (i > 0) l.anterior = chat_page::AcimaDaLinha(mostradas[i - 1]);
        // Needs the generating flag as well as the same id: a live message still held after the
        // turn ended does not count as streaming.
        const bool aoVivo = gerando && viva && viva->id == mostradas[i].id;
        l.transmitindo = _monotonico.estaTransmitindo(mostradas[i], aoVivo);
        l.continuacao = chat_page::continuaRespostaVisual(i > 0 ? &mostradas[i - 1] : nullptr, mostradas[i]);
        // A group ends at the last row or where the next message does not continue this one.
        // Example: for a question and answers A and B, with B continuing A, A gets false and B
        // gets true, and only B carries the text of the whole group.
        l.fimDoGrupo =
            i + 1 >= mostradas.size() || !chat_page::continuaRespostaVisual(&mostradas[i], mostradas[i + 1]);
        if (l.fimDoGrupo && l.mensagem.role == u"assistant"_s)
            l.textoDoGrupo = chat_page::textoDaRespostaVisual(mostradas, i);
        l.iniciaBloco = true;
        l.podeParar = true;
        _linhas << l;
    }
    // Forgets entries whose row no longer exists. `erase` returns the next position, so the
    // iterator is advanced only in the other branch.
    for (auto it = _linhasPorId.begin(); it != _linhasPorId.end();) {
        if (!it->linha)
            it = _linhasPorId.erase(it);
        else
            ++it;
    }
    // The "painel-" prefix must match the one `_construirLinhaViva` gives to `MensagemViva`,
    // because the built rows are looked up below by that id.
    QStringList chaves;
    QHash<QString, int> indice;
    for (int i = 0; i < _linhas.size(); ++i) {
        chaves << u"painel-"_s + _linhas[i].mensagem.id;
        indice.insert(chaves.last(), i);
    }
    _lista->definirChaves(chaves);
    // Only rows already built are refreshed here; the others are made from `_linhas` when the list
    // asks for them.
    for (MensagemViva* v : _lista->construidas())
        if (indice.contains(v->idDaLinha())) _atualizarLinha(v, _linhas.at(indice.value(v->idDaLinha())));
    // A list not shown yet lays its rows out at its first real size.
    if (_lista->isVisible()) _lista->disporAgora();
}

LinhaDoHistoricoView* PainelDeChat::_novaLinha(const QString& id) {
    auto* vista = new MessageView;
    vista->setObjectName(u"mensagem-"_s + id);
    contexto_da_mensagem::ligar(vista, _servicos.daMensagem());
    // The row's actions come back to this panel's own handler, which checks the conversation and
    // the account before doing anything.
    chat_page::ligarAcoesDaLinha(
        vista, this, _servicos,
        [this](Message m, QString acao) { return acaoDaMensagemParaTeste(std::move(m), std::move(acao)); },
        u"[mosaico] "_s);
    // A streaming answer stops from its row, always in this panel's conversation.
    const QString conversa = _id;
    connect(vista, &MessageView::pararPedido, this, [this, conversa] { _sessoes.pararEm(conversa); });
    return new LinhaDoHistoricoView(id, vista, _servicos.store.layoutDaConversa());
}

MensagemViva* PainelDeChat::_construirLinhaViva(int indice) {
    const chat_page::LinhaDoHistorico& l = _linhas.at(indice);
    const QString& id = l.mensagem.id;
    // Creates the entry on first use. The reference stays valid through `_novaLinha`, which does
    // not touch the hash.
    LinhaGuardada& g = _linhasPorId[id];
    g.linha = _novaLinha(id);
    g.linha->setObjectName(u"viva-painel-"_s + id);
    // The remembered signature described an earlier widget. Cleared, it makes `_atualizarLinha`
    // fill the new one, even if the message has not changed since.
    g.assinatura.clear();
    auto* viva = new MensagemViva(u"painel-"_s + id, g.linha);
    _atualizarLinha(viva, l);
    return viva;
}

void PainelDeChat::_atualizarLinha(MensagemViva* viva, const chat_page::LinhaDoHistorico& l) {
    const bool divisor =
        divisor_turno::separarTurnos(l.anterior ? &l.anterior->role : nullptr, l.mensagem.role);
    const QString assinatura = l.assinatura(_servicos.store);
    // The version covers what can alter the row beyond the message's own signature: the divider,
    // the generation raised on a notice of change, and the project's name.
    QString versao = assinatura + u'\x1f' + QString::number(int(divisor)) + u':' +
                     QString::number(_geracaoDasLinhas) + u':' + (_conversa ? _conversa->projeto : QString());
    // A streaming row gets a new number each time, so two versions are never equal and it is drawn
    // again on each update.
    if (l.transmitindo) versao += u'#' + QString::number(++_versaoTransmitida);
    const QString id = l.mensagem.id;
    QPointer<PainelDeChat> eu = this;
    // The closure holds copies and finds the row again by id, so it depends on neither `_linhas`
    // nor a row pointer staying as they were when it was made.
    viva->construir(versao, [eu, id, l, divisor, assinatura] {
        if (!eu) return;
        LinhaGuardada& g = eu->_linhasPorId[id];
        LinhaDoHistoricoView* linha = g.linha;
        if (!linha) return;
        linha->definirDivisor(divisor);
        linha->definirSeparador(std::nullopt);
        linha->definirLayout(eu->_servicos.store.layoutDaConversa());
        // A second, finer check: the version decides whether the row is visited, the signature
        // whether the message inside is built again. Example: when only the divider changed, the
        // version differs but the signature does not, and the message view is kept.
        if (l.transmitindo || g.assinatura.isEmpty() || g.assinatura != assinatura) {
            chat_page::construirLinha(l, eu->_servicos, linha->vista());
            linha->vista()->setObjectName(u"mensagem-"_s + id);
            // Left empty while streaming, so the first update after the stream ends always builds
            // the finished message once more.
            g.assinatura = l.transmitindo ? QString() : assinatura;
        }
        eu->_definirSanfona(linha, l);
    });
}

void PainelDeChat::_definirSanfona(LinhaDoHistoricoView* linha, const chat_page::LinhaDoHistorico& l) {
    // The panel shows a plan as the answer's text: only the accordion of actions.
    if (!chat_page::partesDaLinha(l).sanfona) {
        // The signature is cleared with the widget; otherwise a row that regains its actions could
        // match the old one.
        linha->definirSanfona(nullptr);
        linha->assinaturaDaSanfona.clear();
        return;
    }
    const QString nome = _conversa ? _conversa->projeto : QString();
    const QString assinatura = chat_page::sanfonaDaLinha(l, _id, nome, _servicos.projetos);
    // Both parts are needed: an equal signature counts only while the accordion it describes is
    // still in the row.
    if (linha->sanfona() && linha->assinaturaDaSanfona == assinatura) return;
    linha->assinaturaDaSanfona = assinatura;

    EntradasDaSanfona e;
    chat_page::sanfonaDaLinha(l, _id, nome, _servicos, e);
    QPointer<PainelDeChat> eu = this;
    if (e.projeto) {
        // The name is copied out before `e` is moved into the accordion, so the callback does not
        // refer to the moved value.
        const QString nomeDoProjeto = e.projeto->nome;
        e.operacoes.abrirProjeto = [eu, nomeDoProjeto] {
            if (eu) assincrono::soltar(eu->_abrirProjetoDesteChat(nomeDoProjeto), u"[mosaico] projeto: "_s);
        };
    }
    e.operacoes.abrirTarefas = [eu] {
        if (eu) eu->_mostrarVista(u"tasks"_s);
    };
    // The same answer's cards take its new state in place: the task card follows its stages.
    if (auto* atual = qobject_cast<SanfonaDeAcoes*>(linha->sanfona()); atual && atual->atualizar(e)) return;
    // Reached when the row has no accordion yet or when the existing one did not take the new
    // entries.
    auto* sanfona = new SanfonaDeAcoes(std::move(e), nullptr, _servicos.sanfonas, _servicos.projetos,
                                       _servicos.servidorPrevia);
    sanfona->setObjectName(u"acoes-"_s + l.mensagem.id);
    linha->definirSanfona(sanfona);
}

// ---- The composer

void PainelDeChat::_atualizarCompositor(const QList<Message>& mostradas, bool gerando) {
    QPointer<PainelDeChat> eu = this;
    // Starts from the prompt state's own entries and then sets what belongs to the panel, so both
    // sources reach the composer in a single `definir`.
    CompositorDaConversa::Entradas e = _estado->entradas();
    e.aoAnexarArquivos = [eu] {
        if (eu) assincrono::soltar(eu->_escolherEReceber(), u"[mosaico] anexos: "_s);
    };
    e.aoAnexarImagens = [eu](bool daCamera) {
        if (!eu) return;
        // A guarded pointer for the picker, which runs in a coroutine and may outlast the panel.
        QPointer<QWidget> pai = eu.data();
        assincrono::soltar(eu->_escolherEReceber(
                               [pai, daCamera] { return anexos::escolherImagens(pai, daCamera); }, daCamera),
                           u"[mosaico] imagens: "_s);
    };
    e.aoReceberArquivos = [eu](QList<ArquivoEscolhido> arquivos) {
        if (eu) eu->receberEscolhidosParaTeste(arquivos);
    };
    e.aoAvisar = [eu](const QString& texto) {
        if (eu) eu->_aviso(texto);
    };
    e.donoDoDitado = this;
    // Without a loaded row yet the composer still writes to this conversation's id: a bare
    // row stands in until the first load.
    e.conversa = _conversa;
    e.mensagensNaTela = mostradas;
    e.gerando = gerando;
    // The level goes through the same saving path as other adjustments rather than being set on
    // `_conversa`, so the stored row and the panel's copy stay equal.
    e.aoEscolherNivel = [eu](QString nivel) -> QCoro::Task<> {
        if (!eu) co_return;
        co_await eu->ajustarParaTeste([nivel](Conversation& c) { c.thinking = nivel; });
    };
    const QString id = _id;
    // Captures the sessions and the id instead of the panel: stopping needs nothing from the panel
    // itself.
    e.aoParar = [sessoes = &_sessoes, id] { sessoes->pararEm(id); };
    _compositor->definir(std::move(e));
}

// ---- Notices and hand-over

void PainelDeChat::_aviso(const QString& texto) {
    if (texto.isEmpty()) return;
    AvisoNoTopo::avisarNoTopo(this, texto);
    Q_EMIT avisou(texto);
}

void PainelDeChat::_fechar() {
    _servicos.area.fecharDoMosaico(_id);
}

QCoro::Task<> PainelDeChat::_abrirNoChatPrincipal() {
    // The id and the area are copied before the wait, and no member is read after it, because the
    // panel may be gone once the conversation has opened in the main chat.
    const QString id = _id;
    AreaTrabalho& area = _servicos.area;
    auto abrir = _aberta.abrirConversa(id);
    co_await std::move(abrir);
    area.fecharDoMosaico(id);
}

QCoro::Task<> PainelDeChat::_abrirProjetoDesteChat(QString nome) {
    // As in `_abrirNoChatPrincipal`, only these copies are used after the wait. The project panel
    // is shown last, once the conversation is open and this panel has left the mosaic.
    const QString id = _id;
    AreaTrabalho& area = _servicos.area;
    Projetos& projetos = _servicos.projetos;
    auto abrir = _aberta.abrirConversa(id);
    co_await std::move(abrir);
    projetos.irPara(nome);
    area.fecharDoMosaico(id);
    area.mostrarPainelEm(Painel::projeto);
}

QCoro::Task<> PainelDeChat::abrirEmNovaJanelaParaTeste() {
    QPointer<PainelDeChat> eu = this;
    const QString id = _id;
    auto abrir = _servicos.janelasFlutuantes.abrir(id);
    const ResultadoJanelaFlutuante resultado = co_await std::move(abrir);
    if (!eu) co_return;
    // Once the window is open the panel closes, so the conversation is not shown in both places.
    // On the other outcomes it stays, with a notice that says why.
    if (resultado == ResultadoJanelaFlutuante::abriu) {
        _servicos.area.fecharDoMosaico(id);
        co_return;
    }
    if (const std::optional<QString> aviso = painel_de_chat::avisoDaJanela(resultado)) eu->_aviso(*aviso);
}

// ---- Sending

QCoro::Task<> PainelDeChat::mandarParaTeste(bool enfileirar) {
    return _estado->enviar(enfileirar);
}

QCoro::Task<> PainelDeChat::_escolherEReceber(std::function<QCoro::Task<QList<ArquivoEscolhido>>()> seletor,
                                              bool daCamera) {
    QPointer<PainelDeChat> eu = this;
    auto escolha = _estado->escolherArquivos(this, std::move(seletor), daCamera);
    const std::optional<QList<ArquivoEscolhido>> arquivos = co_await std::move(escolha);
    // Nothing is handed over when the picker gives no result or the panel has closed in the
    // meantime.
    if (eu && arquivos) eu->receberEscolhidosParaTeste(*arquivos);
}

void PainelDeChat::receberEscolhidosParaTeste(const QList<ArquivoEscolhido>& arquivos) {
    if (arquivos.isEmpty()) return;
    QPointer<PainelDeChat> eu = this;
    // The account's generation is noted when the files arrive. The check passed to `receber` holds
    // only while the panel exists and that number is unchanged, so files chosen under one account
    // can be told apart from another's.
    const qint64 geracao = _servicos.store.geracaoContaLocal();
    _estado->receber(arquivos,
                     [eu, geracao] { return eu && eu->_servicos.store.geracaoContaLocal() == geracao; });
}

QCoro::Task<> PainelDeChat::ajustarParaTeste(std::function<void(Conversation&)> mudanca) {
    if (!_conversa) co_return;
    QPointer<PainelDeChat> eu = this;
    // The list service writes the row: it reads it again right before the write, so a
    // rename, a revision or a sync state written since the panel's last load is kept.
    auto salvar = _listaDeConversas.ajustarConversa(_id, [mudanca = std::move(mudanca)](Conversation& c) {
        // The modes are read before the change and put back after it. Example: a change that sets
        // `codigo` from true to false ends as true, while one from false to true is kept.
        const bool zu = c.zu;
        const bool codigo = c.codigo;
        mudanca(c);
        // A panel never takes a conversation out of ZU mode or code mode.
        if (zu) c.zu = true;
        if (codigo) c.codigo = true;
    });
    const std::optional<Conversation> salva = co_await std::move(salvar);
    // Without a saved row the panel keeps the copy it had and does not repaint.
    if (!eu || !salva) co_return;
    eu->_conversa = salva;
    eu->_reconstruir();
}

// ---- Message actions

QCoro::Task<> PainelDeChat::acaoDaMensagemParaTeste(Message mensagem, QString acao) {
    if (mensagem.conversationId != _id) co_return;
    QPointer<PainelDeChat> eu = this;
    // The services outlive the panel, which may close while a step waits.
    ConversaAberta& aberta = _aberta;
    AjustesDaConversa& ajustes = _ajustes;
    const Provedores& provedores = _provedores;
    MissoesDoTurno& missoes = _servicos.missoesDoTurno;
    const SessaoDaConta& sessao = _sessao;
    MotorDoTurno& motor = _motor;
    const QString id = _id;
    const Store& loja = _servicos.store;
    RevisaoDasMensagensFixadas& fixadas = _servicos.revisaoDasFixadas;
    AreaTrabalho& area = _servicos.area;
    // Owner and generation are recorded at the start and compared again after waits, since a
    // dialog can stay open while the account changes. A mismatch in either one ends the action.
    const QString dono = loja.chaveDoDonoDasTarefas();
    const qint64 geracao = loja.geracaoContaLocal();
    const auto mesmaConta = [&loja, dono, geracao] {
        return loja.chaveDoDonoDasTarefas() == dono && loja.geracaoContaLocal() == geracao;
    };
    auto ler = _servicos.banco().getConversation(id);
    const std::optional<Conversation> linha = co_await std::move(ler);
    if (!eu || !linha) co_return;
    // A conversation without an account is accepted. Otherwise the names are compared trimmed and
    // in lower case, so " Conta1 " matches "conta1".
    const QString conta = linha->conta.trimmed();
    if (!conta.isEmpty() && conta.toLower() != sessao.contaDasConversas().trimmed().toLower()) co_return;
    if (!mesmaConta()) co_return;

    // Capturing `acao` by reference holds across the waits because it is a parameter taken by
    // value, which lives in the coroutine's own frame.
    const auto eh = [&acao](const char* nome) { return acao == QLatin1StringView(nome); };
    // Adds to the draft instead of replacing it: "Oi" plus a quote becomes "Oi", a blank line and
    // the quote, with the caret at the very end. An empty draft takes the text alone.
    const auto porNaEntrada = [eu](const QString& texto) {
        if (!eu) return;
        const QString atual = eu->_estado->controlador()->texto();
        const QString novo = atual.isEmpty() ? texto : atual + u"\n\n"_s + texto;
        eu->_estado->controlador()->definirValor(novo, int(novo.size()));
        eu->_compositor->entrada()->setFocus(Qt::OtherFocusReason);
    };

    if (eh(message_view::acaoCitar)) {
        porNaEntrada(acoes_mensagem_pessoal::citacaoDaMensagem(mensagem));
    } else if (eh(message_view::acaoCriarTarefa)) {
        auto dialogo = acoes_mensagem_pessoal::prepararTarefaDaMensagem(eu, mensagem);
        const std::optional<QString> texto = co_await std::move(dialogo);
        if (!texto || !eu || eu->_id != id || !mesmaConta()) co_return;
        porNaEntrada(*texto);
    } else if (eh(message_view::acaoApagar)) {
        auto apagar = aberta.excluirMensagem(mensagem.id);
        co_await std::move(apagar);
        // Raised even if the panel closed during the removal, because the pinned messages are
        // followed outside this panel; only the reload below needs the panel.
        fixadas.subir();
        if (eu && _servicos.store.geracaoContaLocal() == geracao) co_await eu->_recarregar();
    } else if (eh(message_view::acaoEditar)) {
        auto dialogo = acoes_mensagem_pessoal::pedirEdicaoDaMensagem(eu, mensagem);
        const std::optional<QString> texto = co_await std::move(dialogo);
        if (!eu || !texto || texto->trimmed().isEmpty() || !mesmaConta()) co_return;
        // The resend works on the open conversation, so this one is opened first. It is checked
        // again after the wait, since another may have been opened meanwhile and the edit would
        // land there.
        auto abrir = aberta.abrirConversa(id);
        co_await std::move(abrir);
        if (!aberta.ehAberta(id) || !mesmaConta()) co_return;
        // From here on only the local references and copies are used, because closing the panel
        // may destroy it before the resend ends.
        area.fecharDoMosaico(id);
        auto reenviar = aberta.editarEReenviar(mensagem, *texto);
        co_await std::move(reenviar);
        fixadas.subir();
    } else if (eh(message_view::acaoRegenerar)) {
        auto abrir = aberta.abrirConversa(id);
        co_await std::move(abrir);
        if (!aberta.ehAberta(id) || !mesmaConta()) co_return;
        // The confirmation is given the messages of the conversation just opened, not the panel's
        // own list, as the regeneration acts on that one.
        auto confirmar = acoes_mensagem_pessoal::confirmarRegenerar(eu, mensagem, aberta.mensagens());
        const bool sim = co_await std::move(confirmar);
        // The user may take any time to answer, so the panel, the open conversation and the
        // account are all tested again before anything changes.
        if (!sim || !eu || !aberta.ehAberta(id) || !mesmaConta()) co_return;
        _servicos.area.fecharDoMosaico(id);
        auto regenerar = aberta.regenerar(mensagem.id);
        co_await std::move(regenerar);
        fixadas.subir();
    } else if (eh(message_view::acaoContinuarSemAcao)) {
        // Resuming, like turning the internet on below, names its conversation and message by id,
        // so the conversation need not be open and the panel stays in the mosaic.
        auto retomada = missoes.retomarTarefa(id, mensagem.id);
        co_await std::move(retomada);
    } else if (eh(message_view::acaoAtivarInternet)) {
        auto ativar = ajustes.ativarInternetEContinuarEm(id, mensagem.id);
        co_await std::move(ativar);
    } else if (eh(message_view::acaoConfigurarInternet)) {
        const std::optional<ProviderProfile> perfil = provedores.provedorDaConversa(linha);
        if (!perfil || !eu) co_return;
        // Copied so that the page's factory owns its profile and does not depend on this
        // coroutine's locals.
        const ProviderProfile p = *perfil;
        tela_no_layout::abrirTela(
            u"provedor-"_s + p.id, [p] { return new ProviderPage(nullptr, p); }, Navegador::atual(),
            u"ajustes"_s);
    }
}
