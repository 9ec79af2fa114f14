/*
 * Turns one chat message and its context into a column of widgets, and builds it again whenever
 * definir brings new inputs. _montar first compares text keys of what the column shows: if just
 * the text, the live status or the figures changed, the pieces in place are updated, and an answer
 * that stops streaming is finished where it stands. Otherwise _limpar empties the column and one
 * of several builders fills it, chosen by role, status, error and author. The answer's body
 * outlives these builds and is moved between columns. Buttons report through signals such as agiu,
 * menuPedido and pararPedido.
 */
#include "ui/mensagem/message_view.h"

#include "equipe/chat_compartilhado.h"
#include "ui/base/marca_provedor.h"
#include "ui/mensagem/citacoes.h"

#include "core/base/assincrono.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_literal.h"
#include "core/video/video_gerado.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_doc.h"
#include "ui/base/avatares.h"
#include "ui/base/componentes.h"
#include "ui/base/pontos_da_conversa.h"
#include "ui/base/reprodutor_do_video.h"
#include "ui/base/saida_conjunta.h"
#include "ui/base/tema.h"
#include "ui/mensagem/acoes_mensagem_pessoal.h"
#include "ui/mensagem/cartao_do_video.h"
#include "ui/mensagem/estado_da_resposta.h"
#include "ui/mensagem/midias_da_mensagem.h"
#include "ui/mensagem/selecao_segura.h"
#include "ui/mensagem/transparencia_da_midia.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace message_view {

// Final by status or by the run's effective stage: a message whose status is still open counts as
// final once its execucao reads as concluida, so its column stops looking live before the status
// follows.
bool mensagemTemEstadoVisualFinal(const Message& m) {
    if (m.status == QLatin1String(models::statusConcluida) ||
        m.status == QLatin1String(models::statusFalhou) || m.status == QLatin1String(models::statusCancelada))
        return true;
    return m.execucao && leitura_da_execucao::etapaEfetiva(*m.execucao) == u"concluida";
}

// The caller's transmitindo is not enough by itself: a blocked answer, or one already final, is
// drawn as ended even while the stream is still reported as on. The view and the body both ask
// this function, so they agree on the state.
bool respostaEstaVisualmenteEmStreaming(const Message& m, bool transmitindo) {
    return transmitindo && m.role == u"assistant" && m.status != QLatin1String(models::statusBloqueada) &&
           !mensagemTemEstadoVisualFinal(m);
}

} // namespace message_view

namespace {

// The media transparency card's values for a streaming answer: a house-service generation
// (a video whose card the message already holds tells it instead). Its key is what the live
// frame compares, so a change of the queue builds the column again.
struct CartaoDeTransparencia {
    bool ativa = false;
    std::optional<double> posicao;
    std::optional<double> estimativa;
    // An absent figure becomes an empty field, so it differs from zero: active at position 2 with
    // no estimate gives "1/2/", and active at position 0 gives "1/0/".
    QString chave() const {
        return QString::number(ativa) + u'/' + (posicao ? QString::number(*posicao) : QString()) + u'/' +
               (estimativa ? QString::number(*estimativa) : QString());
    }
};

std::optional<CartaoDeTransparencia> transparenciaAoVivo(const Message& m) {
    // value() below needs a JSON object, so another kind of value is turned away here, before a
    // member is read.
    if (!m.geracaoAoVivo || !m.geracaoAoVivo->is_object()) return std::nullopt;
    const Json& g = *m.geracaoAoVivo;
    if (json::qs(g.value("provenance", Json(""))) != u"house_gpu") return std::nullopt;
    if (json::qs(g.value("kind", Json(""))) == u"video")
        for (const ContentPart& p : m.parts)
            if (p.type() == u"video_gerado") return std::nullopt;
    const QString estado = json::qs(g.value("state", Json("")));
    CartaoDeTransparencia c;
    // Any other state still gives a card, with ativa false; the position and the estimate are read
    // whatever the state.
    c.ativa = estado == u"queued" || estado == u"running" || estado == u"finalizing";
    c.posicao = video_gerado::numeroDoMembro(g, "queuePosition");
    c.estimativa = video_gerado::numeroDoMembro(g, "estimatedSeconds");
    return c;
}

} // namespace

namespace {

// Mark at the start of an error that makes _caixaDeFalha offer the sign-in button, provided the
// account is not connected.
constexpr auto prefixoSessaoExpirada = "sessao_expirada: ";

// An answer the application stopped in the middle of (closed, killed, crashed).
bool cortadaPeloFechamento(const Message& m) {
    // Both signs are needed: a blocked status alone can have another cause, and the error tells
    // whether the answer was interrupted. A missing error is read as empty text.
    return m.role == u"assistant" && m.status == QLatin1String(models::statusBloqueada) &&
           retomada_duravel::foiInterrompida(m.error.value_or(QString()));
}

QString cor(const QColor& c) {
    return tema::css(c);
}

// Model names, errors, prompts and senders come from outside: plain text.
QLabel* rotulo(const QString& texto, tema::Papel papel, const QColor& c, QWidget* pai) {
    QLabel* l = componentes::rotuloDeTexto(texto, pai);
    l->setFont(tema::atual().fonte(papel));
    l->setStyleSheet(u"color: "_qs + cor(c) + u"; background: transparent;"_qs);
    return l;
}

// A compact icon button with a translated tooltip; the icon is primary when active.
QToolButton* botaoDeAcao(const QString& icone, const QString& dica, bool ativo, const QString& nome,
                         QWidget* pai) {
    const tema::Cores& c = tema::atual().cores();
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setAutoRaise(true);
    b->setIcon(recursos::iconeDaInterface(icone, ativo ? c.primaria : c.naSuperficieVariante));
    b->setIconSize(QSize(17, 17));
    b->setToolTip(idioma::t(dica));
    b->setAccessibleName(idioma::t(dica));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Made without a parent widget in most uses here; the layout then gets its owner when it is given
// to caixa or added to another layout.
QHBoxLayout* linha(QWidget* pai = nullptr) {
    auto* l = new QHBoxLayout(pai);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(tema::espaco::xs);
    return l;
}

// A prompt's bubble: a prompt whose lines fit a comfortable width is as wide as its widest
// line (a short prompt stays on one line), a longer one takes that width and wraps; in a
// row narrower than that it wraps more: the avatar beside it never goes past the row's edge.
class BolhaDoUsuario : public QLabel {
public:
    BolhaDoUsuario(const QString& texto, int confortavel, QWidget* pai)
        : QLabel(pai), _confortavel(confortavel) {
        // Prompts come from outside: plain text, the format set before the text.
        setTextFormat(Qt::PlainText);
        setText(texto);
        setWordWrap(true);
    }
    QSize sizeHint() const override {
        if (_largura < 0) {
            // Measured as the label lays its text, with its own font, padding and indent: the
            // narrowest width that still keeps every line unwrapped.
            int de = std::min(QLabel::minimumSizeHint().width(), _confortavel);
            int ate = _confortavel;
            const int alvo = heightForWidth(QWIDGETSIZE_MAX);
            // The target is the height at an unlimited width, where only the text's own line
            // breaks count. If the comfortable width already needs more height, some line wraps
            // there, so the search is skipped and that width is taken.
            if (heightForWidth(_confortavel) > alvo) de = ate;
            // Binary search for the smallest width that keeps the target height. With bounds 60
            // and 460 and a text that needs 200: 260 fits, so the upper bound drops to 260; 160
            // wraps, so the lower one rises to 161; the two meet at 200.
            while (de < ate) {
                const int meio = (de + ate) / 2;
                if (heightForWidth(meio) > alvo)
                    de = meio + 1;
                else
                    ate = meio;
            }
            _largura = ate;
        }
        return {_largura, heightForWidth(_largura)};
    }

protected:
    void changeEvent(QEvent* evento) override {
        // The measured width depends on font and padding, so either change clears it, and before
        // QLabel reacts, since that may ask for the size at once. The text is set in the
        // constructor alone: a later setText would not clear the width.
        if (evento->type() == QEvent::FontChange || evento->type() == QEvent::StyleChange) _largura = -1;
        QLabel::changeEvent(evento);
    }

private:
    int _confortavel;
    // Result of the search, kept because layouts ask for the size often; -1 means not measured
    // yet. Mutable because sizeHint is const.
    mutable int _largura = -1;
};

// The answer's action bar: the buttons, then the meta line beside them when it fits there
// on one line, else under them across the whole width (a narrow column, the project panel
// open), wrapped between its words. The bar never asks for more width than its buttons, so
// a narrow column never cuts a figure of the meta line at its edge.
class LayoutDaBarra : public QLayout {
public:
    LayoutDaBarra(QWidget* botoes, QLabel* meta, int espaco) : _meta(meta), _espaco(espaco) {
        setContentsMargins(0, 0, 0, 0);
        // The order is a rule of this class: _botoes and _dispor take item 0 for the buttons and
        // item 1 for the meta line.
        addWidget(botoes);
        addWidget(meta);
    }
    ~LayoutDaBarra() override {
        // QLayout does not delete the items of a subclass, so they are freed here. An item is just
        // the wrapper: its widget belongs to the parent widget and is not deleted with it.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem* item) override { _itens << item; }
    int count() const override { return int(_itens.size()); }
    // Gives null past the end, which is how Qt's own walks over a layout know where to stop.
    QLayoutItem* itemAt(int i) const override { return _itens.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < _itens.size() ? _itens.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // Runs the same arithmetic as setGeometry without moving anything, so the height promised for
    // a width is the height later used.
    int heightForWidth(int largura) const override { return _dispor(QRect(0, 0, largura, 0), false); }
    // Describes the one-line arrangement, buttons, gap and unwrapped meta, so a parent with room
    // to spare gives enough width for it.
    QSize sizeHint() const override {
        const QSize b = _botoes();
        return {b.width() + _espaco + _umaLinha(), std::max(b.height(), _alturaDaMeta(_umaLinha()))};
    }
    QSize minimumSize() const override {
        const int largura = _botoes().width();
        // At exactly the buttons' width a meta line with text has no room beside them, so this
        // height is that of the stacked arrangement.
        return {largura, heightForWidth(largura)};
    }
    void setGeometry(const QRect& area) override {
        QLayout::setGeometry(area);
        _dispor(area, true);
    }

private:
    QSize _botoes() const { return _itens.isEmpty() ? QSize() : _itens[0]->sizeHint(); }
    int _umaLinha() const {
        // Empty text takes no width, so the bar then needs no more than the buttons and the gap to
        // stay on one line.
        if (!_meta || _meta->text().isEmpty()) return 0;
        // The width the text takes unwrapped: margin() counts on both sides, the contents margins
        // once each, and two more pixels are added. Text 200 pixels wide with no margins asks for
        // 202.
        return _meta->fontMetrics().horizontalAdvance(_meta->text()) + 2 * _meta->margin() +
               _meta->contentsMargins().left() + _meta->contentsMargins().right() + 2;
    }
    int _alturaDaMeta(int largura) const {
        if (!_meta || _meta->isHidden() || _meta->text().isEmpty()) return 0;
        // Never less than one line of the font, so a short meta line keeps a full line of height.
        return std::max(_meta->heightForWidth(largura), _meta->fontMetrics().lineSpacing());
    }
    // With buttons 150 by 28, a gap of 8 and a meta line of 300, the bar needs 458. At 500 both
    // stand side by side and the meta gets the remaining 342; at 400 the meta goes below, takes
    // all 400 and adds its wrapped height to the 28. With aplicar false only the height is worked
    // out.
    int _dispor(const QRect& area, bool aplicar) const {
        if (_itens.size() < 2) return 0;
        const QSize b = _botoes();
        const int largura = std::max(1, area.width());
        const int umaLinha = _umaLinha();
        if (b.width() + _espaco + umaLinha <= largura) {
            const int larguraDaMeta = largura - b.width() - _espaco;
            const int alturaDaMeta = _alturaDaMeta(larguraDaMeta);
            const int altura = std::max(b.height(), alturaDaMeta);
            if (aplicar) {
                _itens[0]->setGeometry(
                    QRect(area.x(), area.y() + (altura - b.height()) / 2, b.width(), b.height()));
                _itens[1]->setGeometry(QRect(area.x() + b.width() + _espaco,
                                             area.y() + (altura - alturaDaMeta) / 2, larguraDaMeta,
                                             alturaDaMeta));
            }
            return altura;
        }
        const int alturaDaMeta = _alturaDaMeta(largura);
        if (aplicar) {
            _itens[0]->setGeometry(QRect(area.x(), area.y(), std::min(b.width(), largura), b.height()));
            _itens[1]->setGeometry(QRect(area.x(), area.y() + b.height(), largura, alturaDaMeta));
        }
        return b.height() + alturaDaMeta;
    }

    QList<QLayoutItem*> _itens;
    // Guarded because the meta label belongs to the widget tree, not to this layout: if it is
    // deleted first, the pointer reads as null and the line measures zero.
    QPointer<QLabel> _meta;
    int _espaco;
};

// A widget holding `layout`, made in `dono` first: the pieces of the layout, made in `dono`,
// then move between two widgets of one window. A widget that leaves its window (into a box
// without a parent) makes Qt walk the window's whole focus chain, every piece of a long
// answer's body in it.
QWidget* caixa(QLayout* layout, QWidget* dono) {
    auto* w = new QWidget(dono);
    w->setLayout(layout);
    return w;
}

} // namespace

MessageView::MessageView(QWidget* pai) : QWidget(pai) {
    // Draws nothing of its own: a message that grows paints only what comes into view.
    setAttribute(Qt::WA_StaticContents);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(tema::espaco::xs);
}

QString MessageView::horaParaTeste(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(u"HH:mm"_qs);
}

std::optional<QString> MessageView::demoraParaTeste(const Message& m) {
    if (m.role != u"assistant") return std::nullopt;
    // A recorded duration is used as it is. Without one, the time between creation and last update
    // stands in, and more than an hour of it is dropped: a message updated the next day would
    // otherwise show a day of work.
    const bool dosTempos = !m.duracaoMs.has_value();
    const qint64 ms = m.duracaoMs.value_or(m.updatedAt - m.createdAt);
    // Nothing is shown for zero or a negative time, which the difference gives when updatedAt is
    // not after createdAt.
    if (ms <= 0) return std::nullopt;
    if (dosTempos && ms > 3'600'000) return std::nullopt;
    // Seconds with the chosen language's decimal sign ("0.92s", "0,92s").
    if (ms < 1000) return Idioma::locale().toString(ms / 1000.0, 'f', 2) + u's';
    // 920 ms was written above as 0.92s, with two decimals; 3,240 ms gives 3.2s here; from a
    // minute on, minutes and whole seconds are used, so 125,400 ms gives 2min 5s.
    if (ms < 60'000) return Idioma::locale().toString(ms / 1000.0, 'f', 1) + u's';
    const qint64 minutos = ms / 60'000;
    const qint64 segundos = qRound((ms % 60'000) / 1000.0);
    return QString::number(minutos) + u"min "_qs + QString::number(segundos) + u's';
}

void MessageView::_limpar() {
    // The body is kept across builds: its stretches and frozen groups are reused. It stays
    // shown while the column is made again around it (the end of an answer, a new status):
    // hidden and shown again, every piece in it would be shown and laid out anew.
    _corpoColocado = false;
    // Body and live status leave the column before the loop below, which takes every remaining
    // widget off the screen and has it deleted.
    if (_corpo) {
        _coluna->removeWidget(_corpo);
        // In a shared room the body sits inside the bubble. It must come back to the view first,
        // or it would be deleted together with that bubble.
        if (_corpo->parentWidget() != this) _corpo->setParent(this);
    }
    if (_estado) {
        _coluna->removeWidget(_estado);
        // Hidden as a mark too: _estadoAoVivo shows it again when the new build uses it, and
        // _montar drops a status that is still hidden at the end.
        _estado->hide();
    }
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree now; deleted once the event that rebuilt us has returned.
            componentes::tirarDaTela(w);
        }
        // Deleting the item frees the layout's wrapper, not the widget, which tirarDaTela has
        // already dealt with.
        delete item;
    }
}

void MessageView::definir(EntradasDaMensagem entradas, ContextoDaMensagem contexto) {
    // The builders hold references into these two members, so both are replaced before the build
    // starts and stay untouched while it runs.
    _entradas = std::move(entradas);
    _contexto = std::move(contexto);
    _montar();
}

void MessageView::_copiar(const QString& texto) {
    acoes_mensagem_pessoal::copiarComAviso(this, texto);
    Q_EMIT copiado(texto);
}

// Names everything the header is drawn from; two equal keys mean the header in place can stay. An
// empty key means the column can't be updated in place and has to be built whole. That covers an
// answer with no text yet, with sources or with an author's sid, and any message in a shared room.
QString MessageView::_chaveDoCabecalho(const Message& m, const QString& texto) const {
    if (m.role != u"assistant" || texto.isEmpty() || !m.sources.isEmpty() || _contexto.salaCompartilhada)
        return QString();
    if (m.status == QLatin1String(models::statusConcluida) && m.execucao &&
        m.execucao->etapa() == u"aguardando_continuacao")
        return QString();
    // Parts a column shows apart from its text (media, files, videos) are made only by a build.
    for (const ContentPart& p : m.parts)
        if (p.type() != u"text" && p.type() != u"response_feedback") return QString();
    if (const std::optional<AutorDaMensagem> autor = m.autor(); autor && !autor->texto("sid").isEmpty())
        return QString();
    const tema::Tema& t = tema::atual();
    const std::optional<ProviderProfile>& perfil = _contexto.perfilDoProvedor;
    // Theme, text scale and language are part of the key because the widgets hold finished
    // colours, fonts and translated words. The separator keeps neighbours apart: without it, the
    // fields "ab" and "c" would equal "a" and "bc".
    return QStringList{
        m.id,
        m.model,
        QString::number(_contexto.loja && acoes_mensagem_pessoal::estaFixada(m, *_contexto.loja)),
        QString::number(_entradas.continuaAnterior),
        _contexto.rotuloDoModelo,
        perfil ? perfil->id + u'|' + perfil->name + u'|' + QString::number(int(perfil->kind)) + u'|' +
                     perfil->baseUrl + u'|' + perfil->presetId.value_or(QString())
               : QString(),
        QString::number(_contexto.escuro),
        QString::number(t.escuro()),
        QString::number(t.escalaTexto()),
        Idioma::codigo()}
        .join(u'\x1f');
}

QString MessageView::_molduraAoVivo(const QString& cabecalho, const Message& m, bool streaming) const {
    // Empty once the answer stops streaming, so it can't equal the stored key; that difference is
    // what leads _montar to _terminarNoLugar.
    if (!streaming || cabecalho.isEmpty()) return QString();
    // The text is left out on purpose of comparison: a growing answer keeps the same key and only
    // its body and status are updated. Actions and tools count just by whether there are any,
    // since their content reaches the body through its own inputs.
    return QStringList{cabecalho,
                       m.status,
                       m.error.value_or(QString()),
                       QString::number(m.acoes.isEmpty()),
                       QString::number(_entradas.ferramentasIntercaladas.isEmpty()),
                       QString::number(_entradas.fechaResposta),
                       QString::number(_entradas.podeParar),
                       QString::number(_entradas.mostrarCartoesDeFontes),
                       transparenciaAoVivo(m) ? transparenciaAoVivo(m)->chave() : QString()}
        .join(u'\x1f');
}

// Names what stands around a finished body: reasoning panel, notes, failure box and rating
// buttons. Time and tokens are left out for an answer that did not fail, because they change the
// meta line alone and _montar rewrites that without a build.
QString MessageView::_chaveDoFim(const Message& m) const {
    const bool falhou = m.status == QLatin1String(models::statusFalhou);
    // The reasoning enters the key only when it is shown, so a change in hidden reasoning does not
    // cause a build.
    const bool comRaciocinio = !m.reasoning.trimmed().isEmpty() && _contexto.mostrarRaciocinio;
    return QStringList{m.status, m.error.value_or(QString()), comRaciocinio ? m.reasoning : QString(),
                       QString::number(_raciocinioAberto), m.avaliacaoResposta(),
                       QString::number(_entradas.fechaResposta), QString::number(cortadaPeloFechamento(m)),
                       // The failure box.
                       falhou ? _contexto.erroParaTela : QString(),
                       falhou ? QString::number(_contexto.contaConectada) : QString(),
                       // Its line for administrators counts the tokens.
                       falhou && _contexto.souAdmin && !m.error.value_or(QString()).isEmpty()
                           ? QString::number(m.tokensOut.value_or(-1))
                           : QString()}
        .join(u'\x1f');
}

// Tries the cheap ways first. A streaming answer whose frame is unchanged updates status and body;
// one that stopped streaming is finished in place; a finished one with an equal end key updates
// body and meta line. A streaming answer whose frame changed matches none of them and falls
// through to the full build.
void MessageView::_montar() {
    VigiaDeTravamento::marcar(u"cartao:montar"_qs);
    // An empty stored key means the last build can't be continued, so this test keeps an empty key
    // from matching another empty one below.
    if (_entradas.mensagem && _corpo && !_cabecalhoMontado.isEmpty()) {
        const Message& m = *_entradas.mensagem;
        const bool streaming = message_view::respostaEstaVisualmenteEmStreaming(m, _entradas.transmitindo);
        const QString texto = message_view::textoPublicoGuardado(m.id, m.text(), streaming);
        if (const QString cabecalho = _chaveDoCabecalho(m, texto); cabecalho == _cabecalhoMontado) {
            // The stored frame key and the status must both belong to this message: the view can
            // be given another message, and the status holds the state of the one it was made for.
            if (!_molduraMontada.isEmpty() && _estado && _estadoDe == m.id) {
                // A streaming answer's next build: only its text and live status change, so the
                // header, the stop button and the rest stay as they are instead of being made
                // again each time.
                if (_molduraAoVivo(cabecalho, m, streaming) == _molduraMontada) {
                    _estado->definir(_entradasDoEstado(m, texto));
                    _corpo->definir(_entradasDoCorpo(m));
                    return;
                }
                if (!streaming) {
                    _terminarNoLugar(m);
                    return;
                }
            } else if (!streaming && !_fimMontado.isEmpty() && _chaveDoFim(m) == _fimMontado) {
                // The stored answer again, its figures come (the time it took, its tokens):
                // the meta line alone is written again.
                _corpo->definir(_entradasDoCorpo(m));
                // The label is written only when its text differs, so storing the same answer
                // again does not ask for a new layout of the bar.
                if (const QString meta = _textoDaMeta(m); _meta && _meta->text() != meta) {
                    _meta->setText(meta);
                    ++_montagens.meta;
                }
                return;
            }
        }
    }
    ++_montagens.vista;
    // Cleared before anything is built: the branches below that draw no ordinary answer set no
    // keys, and a key left from the previous column would let the next call update pieces that are
    // gone.
    _molduraMontada.clear();
    _cabecalhoMontado.clear();
    _fimMontado.clear();
    _indicadorDeProgresso = nullptr;
    _botaoParar = nullptr;
    _transparencia = nullptr;
    _meta = nullptr;
    _limpar();
    _vazia = true;
    _menuAtivo = false;
    // The body is set aside while it is unknown whether there is a message: without one it is
    // deleted, otherwise it is put back for the builders to use again.
    QPointer<CorpoDaResposta> corpoAntes = _corpo;
    _corpo = nullptr;
    if (!_entradas.mensagem) {
        if (corpoAntes) corpoAntes->deleteLater();
        return;
    }
    const Message& m = *_entradas.mensagem;
    const bool streaming = message_view::respostaEstaVisualmenteEmStreaming(m, _entradas.transmitindo);
    const QString texto = message_view::textoPublicoGuardado(m.id, m.text(), streaming);
    _corpo = corpoAntes;

    const QString erro = m.error.value_or(QString());
    const std::optional<AutorDaMensagem> autor = m.autor();
    // The order of these cases matters. An answer that waits to be continued is caught first,
    // since it is also a concluded assistant message and would otherwise get an ordinary column;
    // system messages are told apart by error or author before the last branch, which takes
    // whatever is left.
    if (m.role == u"assistant" && m.status == QLatin1String(models::statusConcluida) && m.execucao &&
        m.execucao->etapa() == u"aguardando_continuacao") {
        _continuarSemAcao();
    } else if (m.role == u"summary") {
        _resumo(m);
    } else if (m.role == u"system" && m.status == QLatin1String(models::statusBloqueada) &&
               (erro == u"internet_desligada" || erro == u"internet_indisponivel")) {
        _bloqueioDeInternet(erro == u"internet_indisponivel");
    } else if (autor && m.role == u"system" && !autor->texto("aviso").isEmpty() &&
               autor->texto("aviso") != u"false") {
        _avisoDoCompartilhado(m.text());
    } else if ((m.role == u"user" || m.role == u"assistant") &&
               ((autor && !autor->texto("sid").isEmpty()) || _contexto.salaCompartilhada ||
                (autor && _contexto.salaCompartilhada))) {
        _bolhaCompartilhada(m, streaming, texto);
    } else if (m.role == u"user") {
        _bolhaDoUsuario(m, texto);
    } else {
        _colunaDaResposta(m, streaming, texto);
        if (_corpo && _corpoColocado) {
            // Keys are stored just for an ordinary answer whose body was placed, the one kind of
            // column that can be updated in place. The frame key follows if a live status stands,
            // the end key if the stream is over.
            _cabecalhoMontado = _chaveDoCabecalho(m, texto);
            if (_estado && _estadoDe == m.id)
                _molduraMontada = _molduraAoVivo(_cabecalhoMontado, m, streaming);
            if (!streaming && !_cabecalhoMontado.isEmpty()) _fimMontado = _chaveDoFim(m);
        }
    }
    // A live status the new build does not place goes (its clock with it).
    if (_estado && _estado->isHidden()) {
        componentes::tirarDaTela(_estado);
        _estado = nullptr;
    }
    // A body the new build does not place goes.
    if (_corpo && !_corpoColocado) {
        componentes::tirarDaTela(_corpo);
        _corpo = nullptr;
    }
}

// Reached when the header key is unchanged but the answer no longer streams. It must leave the
// column as _colunaDaResposta would build it. The header key also guarantees that there are no
// sources, media or files to place, so reasoning, body and ending are all there is to arrange.
void MessageView::_terminarNoLugar(const Message& m) {
    // What a finished column adds goes where a new build puts it: the reasoning above the body,
    // the rest under it. The header and the body stay as the stream made them.
    _molduraMontada.clear();
    // The live pieces leave the window together, in one box, with whatever the body's end
    // takes off the screen: Qt walks the window's whole focus chain (every piece of a long
    // answer's body) for each widget that leaves it. The spinner leaves the header's row,
    // which lays the model's name out again without it.
    auto* vivas = new QWidget(this);
    // Hidden first, so the pieces moved into it vanish from the screen at once, although they are
    // deleted at the end of this method.
    vivas->hide();
    for (QWidget* vivo :
         {static_cast<QWidget*>(_indicadorDeProgresso.data()), static_cast<QWidget*>(_botaoParar.data()),
          static_cast<QWidget*>(_estado.data()), static_cast<QWidget*>(_transparencia.data())})
        if (vivo) {
            // The spinner is in the header's row and not in the column; for it this call does
            // nothing and setParent takes it out of its row.
            _coluna->removeWidget(vivo);
            vivo->setParent(vivas);
        }
    {
        // The scope ends before vivas is deleted, because this object works on that box until it
        // goes.
        const componentes::SaidaConjunta juntas(vivas);
        _indicadorDeProgresso = nullptr;
        _botaoParar = nullptr;
        _transparencia = nullptr;
        _estado = nullptr;
        _estadoDe.clear();
        // Set again because fechaResposta may have changed since the stream's column was made, and
        // the bottom margin depends on it.
        _coluna->setContentsMargins(0, _entradas.continuaAnterior ? 2 : 8, 0,
                                    _entradas.fechaResposta ? 8 : 2);
        if (!m.reasoning.trimmed().isEmpty() && _contexto.mostrarRaciocinio)
            _coluna->insertWidget(_coluna->indexOf(_corpo), _raciocinio(m.reasoning));
        // The body ends out of the column, as in a new build: what it lays out as it ends stops at
        // the body instead of going up through the view and the list, which lay out once after.
        const int lugarDoCorpo = _coluna->indexOf(_corpo);
        _coluna->removeWidget(_corpo);
        _corpo->definir(_entradasDoCorpo(m));
        _coluna->insertWidget(lugarDoCorpo, _corpo);
        _fimDaResposta(m);
        // From now on the column counts as a finished one: when the stored answer arrives again
        // with the same ending, _montar rewrites just the meta line.
        _fimMontado = _chaveDoFim(m);
    }
    // Deleted where it is, not first taken out of the window: a widget that leaves the window
    // has Qt walk its whole focus chain and every widget that draws only what it gains (each
    // text of a long answer). None of them is handling an event now: the view is built again
    // by its page's rebuild, not from its own widgets' events.
    delete vivas;
}

// This column places no body and no menu: a body kept from an earlier build is removed at the end
// of _montar, and _menuAtivo stays false, so a right click opens nothing.
void MessageView::_continuarSemAcao() {
    _vazia = false;
    const tema::Cores& c = tema::atual().cores();
    _coluna->setContentsMargins(0, tema::espaco::p, 0, tema::espaco::p);
    _coluna->addWidget(
        rotulo(idioma::t(u"O modelo parou sem executar. Toque em Continuar para tentar novamente."_qs),
               tema::Papel::corpo, c.naSuperficieVariante, this));
    auto* b =
        new QPushButton(recursos::iconeDaInterface(u"play"_qs, c.primaria), idioma::t(u"Continuar"_qs), this);
    b->setObjectName(u"continuar-sem-acao"_qs);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this,
            [this] { Q_EMIT agiu(QString::fromLatin1(message_view::acaoContinuarSemAcao)); });
    auto* l = linha();
    l->addWidget(b);
    l->addStretch();
    _coluna->addWidget(caixa(l, this));
}

namespace {

// Selectable text with a line height of 1.4.
QLabel* textoEspacado(const QString& texto, tema::Papel papel, double escala, const QColor& c, QWidget* pai) {
    auto* l = new QLabel(pai);
    QFont f = tema::atual().fonte(papel);
    // Works in pixels and stops at 9: a 14 pixel font at 0.93 gives 13.02, rounded to 13.
    if (escala != 1.0) f.setPixelSize(std::max(9, qRound(f.pixelSize() * escala)));
    l->setFont(f);
    // Rich text only for the line height; the text itself is escaped.
    componentes::textoRicoDoPrograma(l, u"<div style=\"line-height:140%\">"_qs +
                                            texto.toHtmlEscaped().replace(u'\n', u"<br>"_qs) + u"</div>"_qs);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setStyleSheet(u"color: "_qs + cor(c) + u"; background: transparent;"_qs);
    return l;
}

// A folding panel's header: a flat button whose chevron turns when it opens.
class CabecalhoDobravel : public QToolButton {
public:
    CabecalhoDobravel(const QString& nome, bool aberto, QWidget* pai) : QToolButton(pai) {
        setObjectName(nome);
        setCheckable(true);
        // The checked state repeats whether the panel is open. A click flips the view's own flag
        // and builds the panel again, so the new header starts from that flag.
        setChecked(aberto);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
};

QLabel* chevron(bool aberto, QWidget* pai) {
    auto* l = new QLabel(pai);
    l->setObjectName(u"chevron"_qs);
    const tema::Cores& c = tema::atual().cores();
    QPixmap px = recursos::iconeDaInterface(u"chevronBaixo"_qs, c.naSuperficieVariante).pixmap(16, 16);
    if (aberto) px = px.transformed(QTransform().rotate(180));
    l->setPixmap(px);
    // The chevron lies on top of the header button; letting the mouse through makes a click on it
    // reach the button. The other labels placed on these headers do the same.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

QWidget* MessageView::_raciocinio(const QString& texto) {
    const tema::Cores& c = tema::atual().cores();
    auto* painel = new QWidget(this);
    painel->setObjectName(u"raciocinio"_qs);
    auto* col = new QVBoxLayout(painel);
    col->setContentsMargins(0, 0, 0, 6);
    col->setSpacing(tema::espaco::xs);
    auto* cab = new CabecalhoDobravel(u"raciocinio-cabecalho"_qs, _raciocinioAberto, painel);
    auto* linhaCab = new QHBoxLayout(cab);
    linhaCab->setContentsMargins(2, 2, 6, 2);
    linhaCab->setSpacing(7);
    // The activity mark in its reasoning form: a light bulb in a fixed violet.
    auto* marca = new QLabel(cab);
    marca->setFixedSize(23, 23);
    marca->setAlignment(Qt::AlignCenter);
    const QColor violeta(0xFF7C3AED);
    QColor fundo = violeta;
    fundo.setAlphaF(0.14);
    marca->setPixmap(recursos::iconeDaInterface(u"lampada"_qs, violeta).pixmap(15, 15));
    marca->setStyleSheet(u"background: "_qs + cor(fundo) + u"; border-radius: 11px;"_qs);
    marca->setAttribute(Qt::WA_TransparentForMouseEvents);
    linhaCab->addWidget(marca);
    auto* rot = rotulo(idioma::t(u"raciocínio"_qs), tema::Papel::legenda, c.naSuperficieVariante, cab);
    rot->setAttribute(Qt::WA_TransparentForMouseEvents);
    linhaCab->addWidget(rot);
    linhaCab->addWidget(chevron(_raciocinioAberto, cab));
    // A tool button works out its size from its own icon and text, and this one has neither, so
    // the size of the layout inside has to be given to it by hand or the labels would be cut.
    cab->setMinimumSize(linhaCab->sizeHint());
    cab->setAccessibleName(idioma::t(u"raciocínio"_qs));
    col->addWidget(cab, 0, Qt::AlignLeft);
    // The text is made only when the panel is open, so a closed panel costs no layout of what may
    // be a long reasoning.
    if (_raciocinioAberto) {
        auto* corpo = new QFrame(painel);
        corpo->setObjectName(u"texto-do-raciocinio-caixa"_qs);
        QColor linhaCor = c.contorno;
        linhaCor.setAlphaF(0.7);
        corpo->setStyleSheet(u"#texto-do-raciocinio-caixa { border: none; border-left: 2px solid "_qs +
                             cor(linhaCor) + u"; }"_qs);
        auto* dentro = new QVBoxLayout(corpo);
        dentro->setContentsMargins(10, 2, 0, 2);
        auto* t = textoEspacado(texto.trimmed(), tema::Papel::corpo, 0.93, c.naSuperficieVariante, corpo);
        t->setObjectName(u"texto-do-raciocinio"_qs);
        dentro->addWidget(t);
        col->addWidget(corpo);
    }
    // The flag lives in the view and not in the panel, so it survives the build that replaces the
    // panel. The header being clicked is replaced by that build too, which is why _limpar puts off
    // its deletion.
    connect(cab, &QToolButton::clicked, this, [this] {
        _raciocinioAberto = !_raciocinioAberto;
        _montar();
    });
    return painel;
}

EntradasDoEstado MessageView::_entradasDoEstado(const Message& m, const QString& texto) const {
    EntradasDoEstado e;
    e.semTextoAinda = texto.isEmpty();
    e.comRaciocinio = !m.reasoning.trimmed().isEmpty();
    // Searching is shown while sources have come and no text has: three sources and an empty
    // answer give true, and the first visible text turns it off.
    e.buscando = !m.sources.isEmpty() && texto.isEmpty();
    // The reasoning is read for this mark only while the answer has no text; once text is there
    // the mark goes back to nada.
    e.forja = texto.isEmpty() ? estado_da_resposta::forjaDoRaciocinio(m.reasoning) : ForjaNaResposta::nada;
    e.passo = estado_da_resposta::passoVivoDoRaciocinio(m.reasoning);
    e.daCasa = _contexto.daCasa;
    return e;
}

void MessageView::_estadoAoVivo(const Message& m, const QString& texto) {
    EntradasDoEstado e = _entradasDoEstado(m, texto);
    // The same message keeps its status widget across builds, so what runs in it is not started
    // again. For another message a new one is made and the old one is deleted later.
    if (_estado && _estadoDe == m.id) {
        _estado->definir(std::move(e));
    } else {
        if (_estado) _estado->deleteLater();
        _estado = new EstadoDaResposta(std::move(e), this);
        _estadoDe = m.id;
    }
    _coluna->addWidget(_estado);
    // _limpar hid the kept widget, so it has to be shown; the end of _montar treats a hidden
    // status as one that was not placed.
    _estado->show();
}

void MessageView::_resumo(const Message& m) {
    _vazia = false;
    const tema::Cores& c = tema::atual().cores();
    auto* painel = new QWidget(this);
    painel->setObjectName(u"resumo"_qs);
    auto* col = new QVBoxLayout(painel);
    col->setContentsMargins(12, 14, 12, 6);
    col->setSpacing(8);
    auto* cab = new CabecalhoDobravel(u"resumo-titulo"_qs, _resumoAberto, painel);
    cab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* linhaCab = new QHBoxLayout(cab);
    linhaCab->setContentsMargins(0, 2, 0, 2);
    linhaCab->setSpacing(tema::espaco::p);
    // Used twice, before and after the title, with the same stretch, so the two rules share the
    // free width equally and keep the title in the middle.
    const auto divisor = [&] {
        auto* d = new QFrame(cab);
        d->setFrameShape(QFrame::HLine);
        d->setFixedHeight(1);
        d->setStyleSheet(u"background: "_qs + cor(c.divisor) + u"; border: none;"_qs);
        d->setAttribute(Qt::WA_TransparentForMouseEvents);
        return d;
    };
    const QString titulo = idioma::t(u"conversa compactada"_qs);
    linhaCab->addWidget(divisor(), 1);
    auto* icone = new QLabel(cab);
    icone->setPixmap(recursos::iconeDaInterface(u"comprimir"_qs, c.naSuperficieVariante).pixmap(15, 15));
    icone->setAttribute(Qt::WA_TransparentForMouseEvents);
    linhaCab->addWidget(icone);
    auto* rot = rotulo(titulo, tema::Papel::legenda, c.naSuperficieVariante, cab);
    rot->setObjectName(u"resumo-rotulo"_qs);
    rot->setAttribute(Qt::WA_TransparentForMouseEvents);
    linhaCab->addWidget(rot);
    linhaCab->addWidget(chevron(_resumoAberto, cab));
    linhaCab->addWidget(divisor(), 1);
    // Only the height is fixed from the layout here: this header expands across the column, unlike
    // the reasoning header, which is as wide as its content.
    cab->setMinimumHeight(linhaCab->sizeHint().height());
    cab->setAccessibleName(titulo);
    col->addWidget(cab);
    if (_resumoAberto) {
        auto* caixa = new QFrame(painel);
        caixa->setObjectName(u"resumo-caixa"_qs);
        QColor fundo = c.containerMaisAlto;
        fundo.setAlphaF(0.45);
        caixa->setStyleSheet(u"#resumo-caixa { background: "_qs + cor(fundo) +
                             u"; border-radius: 12px; }"_qs);
        auto* dentro = new QVBoxLayout(caixa);
        dentro->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
        auto* t = textoEspacado(m.text(), tema::Papel::corpo, 1.0, c.naSuperficie, caixa);
        t->setObjectName(u"resumo-texto"_qs);
        dentro->addWidget(t);
        col->addWidget(caixa);
    }
    // A summary has no header key, so this call goes through the full build, which draws the panel
    // open or closed from the flag.
    connect(cab, &QToolButton::clicked, this, [this] {
        _resumoAberto = !_resumoAberto;
        _montar();
    });
    _coluna->addWidget(painel);
}

void MessageView::_bloqueioDeInternet(bool indisponivel) {
    _vazia = false;
    const tema::Cores& c = tema::atual().cores();
    auto* bloco = new QWidget(this);
    bloco->setObjectName(u"bloqueio-de-internet"_qs);
    auto* col = new QVBoxLayout(bloco);
    col->setContentsMargins(0, tema::espaco::p, 0, tema::espaco::p);
    auto* topo = linha();
    auto* marca = new QLabel(bloco);
    marca->setFixedSize(18, 18);
    marca->setAlignment(Qt::AlignCenter);
    marca->setPixmap(recursos::iconeDaInterface(u"brilhos"_qs, QColor(Qt::white)).pixmap(13, 13));
    marca->setStyleSheet(u"background: "_qs + cor(c.primaria) + u"; border-radius: 4px;"_qs);
    topo->addWidget(marca);
    topo->addWidget(rotulo(u"Lumora"_qs, tema::Papel::tituloDeLista, c.naSuperficie, bloco));
    topo->addStretch();
    col->addLayout(topo);
    auto* cartao = new QFrame(bloco);
    cartao->setObjectName(u"cartao-internet"_qs);
    cartao->setStyleSheet(u"#cartao-internet { border: 1px solid "_qs + cor(c.cartaoBorda) +
                          u"; border-radius: "_qs + QString::number(tema::raio::cartao) + u"px; }"_qs);
    auto* dentro = new QVBoxLayout(cartao);
    dentro->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    // One flag picks title, text, icon, button and action together: internet_indisponivel leads to
    // the settings, internet_desligada offers to turn the search on for this conversation.
    const QString titulo = indisponivel ? u"Este provedor não está configurado para pesquisar na internet."_qs
                                        : u"A pesquisa na internet não está liberada nesta conversa."_qs;
    const QString texto = indisponivel
                              ? u"Habilite essa capacidade nas configurações para continuar."_qs
                              : u"Se você quiser, ative aqui e eu continuo esta pesquisa para você."_qs;
    auto* t = rotulo(idioma::t(titulo), tema::Papel::corpo, c.naSuperficie, cartao);
    QFont negrito = t->font();
    negrito.setBold(true);
    t->setFont(negrito);
    t->setWordWrap(true);
    dentro->addWidget(t);
    auto* x = rotulo(idioma::t(texto), tema::Papel::corpo, c.naSuperficieVariante, cartao);
    x->setWordWrap(true);
    dentro->addWidget(x);
    auto* b = new QPushButton(
        recursos::iconeDaInterface(indisponivel ? u"ajustes"_qs : u"globo"_qs, c.naContainerSecundario),
        idioma::t(indisponivel ? u"Configurar"_qs : u"Ativar e pesquisar"_qs), cartao);
    b->setObjectName(indisponivel ? u"configurar-internet"_qs : u"ativar-internet"_qs);
    b->setProperty("papel", "tonal");
    b->setStyleSheet(u"QPushButton { background: "_qs + cor(c.containerSecundario) + u"; color: "_qs +
                     cor(c.naContainerSecundario) + u"; border: none; border-radius: "_qs +
                     QString::number(tema::raio::botao) + u"px; padding: 6px 14px; }"_qs);
    // The flag is captured by value, because the click comes long after this method and its
    // parameter are gone.
    connect(b, &QPushButton::clicked, this, [this, indisponivel] {
        Q_EMIT agiu(QString::fromLatin1(indisponivel ? message_view::acaoConfigurarInternet
                                                     : message_view::acaoAtivarInternet));
    });
    auto* lb = linha();
    lb->addWidget(b);
    lb->addStretch();
    dentro->addLayout(lb);
    col->addWidget(cartao);
    _coluna->addWidget(bloco);
}

void MessageView::_avisoDoCompartilhado(const QString& texto) {
    // A notice without text leaves _vazia true and the column without widgets.
    if (texto.trimmed().isEmpty()) return;
    _vazia = false;
    const tema::Cores& c = tema::atual().cores();
    auto* l = rotulo(texto, tema::Papel::legenda, c.naSuperficieVariante, this);
    l->setObjectName(u"aviso-do-compartilhado"_qs);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QColor fundo = c.primaria;
    fundo.setAlphaF(0.06);
    // Added after the style rotulo set: both give a background, and in a style sheet the later
    // declaration wins, so the tint replaces the transparent one while the text colour stays.
    l->setStyleSheet(l->styleSheet() + u"background: "_qs + cor(fundo) +
                     u"; border-radius: 10px; padding: 6px 12px;"_qs);
    auto* h = linha();
    h->addSpacing(48);
    h->addWidget(l, 1);
    h->addSpacing(48);
    _coluna->addWidget(caixa(h, this));
}

namespace {

// One card per generated video, and a player per video document that no card already
// shows (a downloaded video also lives in the message as a document of the card's name).
void colocarVideos(QVBoxLayout* coluna, const Message& m, const CartaoDoVideo::Gravar& gravar, QWidget* pai) {
    // The cards' names are all collected before any document is looked at. A document may come
    // before its card in the parts, and in a single pass it would get a player beside the card
    // that shows the same video.
    QStringList nomesDosCartoes;
    for (const ContentPart& p : m.parts) {
        if (p.type() != u"video_gerado") continue;
        nomesDosCartoes << video_gerado::nomeDoVideoGerado(p.text().value_or(QString()));
        coluna->addWidget(new CartaoDoVideo(m, p, gravar, pai), 0, Qt::AlignLeft);
    }
    for (const ContentPart& p : m.parts) {
        // A document needs a video type and a path, since the player opens the path; one without
        // either is passed over.
        if (p.type() != u"doc" || !p.mime().value_or(QString()).startsWith(u"video/") || !p.path()) continue;
        if (nomesDosCartoes.contains(p.nome().value_or(QString()))) continue;
        auto* reprodutor = new ReprodutorDoVideo(*p.path(), 16.0 / 9.0, p.sensitive(), pai);
        reprodutor->setObjectName(u"video-doc-"_qs + *p.path());
        reprodutor->setMaximumWidth(380);
        coluna->addWidget(reprodutor, 0, Qt::AlignLeft);
    }
}

} // namespace

void MessageView::_midias(const Message& m, bool minhas) {
    const Qt::Alignment lado = minhas ? Qt::AlignRight : Qt::AlignLeft;
    // Deleted media are counted and shown as one notice: three deleted parts give one widget with
    // the number 3. Images likewise share one widget, however many there are.
    int apagadas = 0;
    bool imagens = false;
    for (const ContentPart& p : m.parts) {
        if (p.type() == u"media_deleted") ++apagadas;
        if (p.type() == u"image") imagens = true;
    }
    if (imagens)
        _coluna->addWidget(
            new ImagensDaMensagem(m.parts, minhas, minhas ? std::nullopt : std::optional<Message>(m), this));
    if (apagadas > 0) _coluna->addWidget(new MidiasExcluidas(apagadas, minhas, this), 0, lado);
}

void MessageView::_bolhaDoUsuario(const Message& m, const QString& texto) {
    bool temAnexo = false;
    QStringList mencoes;
    QList<ContentPart> docs;
    for (const ContentPart& p : m.parts) {
        if (p.type() == u"image" || p.type() == u"doc" || p.type() == u"media_deleted" ||
            p.type() == u"mencao")
            temAnexo = true;
        if (p.type() == u"mencao") mencoes.append(p.text().value_or(QString()));
        if (p.type() == u"doc") docs.append(p);
    }
    // A prompt with neither text nor an attachment draws nothing and leaves _vazia true. One with
    // just a mention or a deleted image still gets its row, though no bubble.
    if (texto.trimmed().isEmpty() && !temAnexo) return;
    _vazia = false;
    const tema::Cores& c = tema::atual().cores();
    const bool naFila = m.status == QLatin1String(models::statusNaFila);
    _menuDeUsuario = true;
    // A prompt still in the queue has no context menu, and the buttons to edit it and to open more
    // actions are left out below as well; copying stays.
    _menuAtivo = !naFila;
    _coluna->setContentsMargins(48, tema::espaco::p, 0, tema::espaco::p);

    _coluna->addWidget(new IndicadorMensagemFixada(m, _contexto.aoAbrirFixadas, _contexto.loja,
                                                   _contexto.revisaoDasFixadas, this),
                       0, Qt::AlignRight);
    if (!mencoes.isEmpty()) _coluna->addWidget(new FichasDeMencoesDaMensagem(m.parts, this));
    _midias(m, true);
    if (!docs.isEmpty()) {
        auto* l = linha();
        l->addStretch();
        for (const ContentPart& d : std::as_const(docs)) {
            // The part's own name comes first; without one the last piece of the path is used, so
            // "/tmp/notes.pdf" shows as "notes.pdf".
            const QString nome = d.nome().value_or(QFileInfo(d.path().value_or(QString())).fileName());
            // The chip opens the document viewer: what the AI read from the file.
            auto* ch = new QPushButton(texto_literal::textoDeBotao(nome), this);
            ch->setObjectName(u"ficha-doc"_qs);
            ch->setCursor(Qt::PointingHandCursor);
            ch->setToolTip(texto_literal::dicaLiteral(nome));
            ch->setStyleSheet(
                u"QPushButton { "_qs +
                componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::legenda), c.naSuperficie) +
                u" background: transparent; border: 1px solid "_qs + cor(c.cartaoBorda) +
                u"; border-radius: 8px; padding: 3px 8px; } QPushButton:hover { background: "_qs +
                cor(c.hover) + u"; }"_qs);
            // The part is copied into the handler, because the list it comes from ends with this
            // method and the chip can be pressed much later.
            connect(ch, &QPushButton::clicked, this, [this, d] {
                assincrono::soltar(visualizador_doc::abrirDocumento(this, d), u"[visualizador-doc]"_qs);
            });
            l->addWidget(ch);
        }
        _coluna->addWidget(caixa(l, this));
    }
    if (!texto.isEmpty()) {
        auto* l = linha();
        l->setSpacing(tema::espaco::p);
        l->addStretch();
        QFont f = tema::atual().fonte(tema::Papel::corpo);
        // The bubble's size comes from 15 pixels and the text scale: 1.2 gives 18.
        f.setPixelSize(qRound(15 * tema::atual().escalaTexto()));
        auto* bolha = new BolhaDoUsuario(texto, 460, this);
        bolha->setObjectName(u"bolha-do-usuario"_qs);
        bolha->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Leaves the right click to the parent widget, so it reaches contextMenuEvent of this view
        // instead of opening the label's own menu for selectable text.
        bolha->setContextMenuPolicy(Qt::NoContextMenu);
        bolha->setFont(f);
        // Font and style are set after the text; each change clears the bubble's measured width,
        // so the size is worked out with this padding and font.
        bolha->setStyleSheet(u"QLabel { background: "_qs + cor(c.primaria) + u"; color: "_qs +
                             cor(c.naPrimaria) +
                             u"; border-top-left-radius: 16px; border-top-right-radius: 16px;"
                             u" border-bottom-left-radius: 16px; border-bottom-right-radius: 4px;"
                             u" padding: 10px 14px; }"_qs);
        bolha->setMinimumHeight(36);
        bolha->setMaximumWidth(620);
        l->addWidget(bolha, 0, Qt::AlignTop);
        auto* avatar = new AvatarUsuario(22, this);
        avatar->definir(_contexto.fotoDoUsuario, _contexto.nomeDoUsuario);
        l->addWidget(avatar, 0, Qt::AlignBottom);
        _coluna->addWidget(caixa(l, this));
    }
    auto* acoes = linha();
    acoes->addStretch();
    auto* copiar = botaoDeAcao(u"copiar"_qs, u"Copiar"_qs, false, u"copiar"_qs, this);
    // The text can be captured here: a user's message has no way of being updated in place, so
    // every change makes a new button with the new text.
    connect(copiar, &QToolButton::clicked, this, [this, texto] { _copiar(texto); });
    acoes->addWidget(copiar);
    if (!naFila) {
        auto* editar = botaoDeAcao(u"editar"_qs, u"Editar e reenviar"_qs, false, u"editar"_qs, this);
        connect(editar, &QToolButton::clicked, this,
                [this] { Q_EMIT agiu(QString::fromLatin1(message_view::acaoEditar)); });
        acoes->addWidget(editar);
        auto* mais = botaoDeAcao(u"mais"_qs, u"Mais"_qs, false, u"mais"_qs, this);
        // The menu is asked for at the button's lower left corner in screen coordinates; the true
        // tells the receiver that it is the menu of a user's message.
        connect(mais, &QToolButton::clicked, this,
                [this, mais] { Q_EMIT menuPedido(mais->mapToGlobal(mais->rect().bottomLeft()), true); });
        acoes->addWidget(mais);
    }
    auto* hora = rotulo(horaParaTeste(m.createdAt), tema::Papel::legenda, c.naSuperficieVariante, this);
    hora->setObjectName(u"hora"_qs);
    acoes->addWidget(hora);
    acoes->addSpacing(28);
    _coluna->addWidget(caixa(acoes, this));
}

// The single source of what the body receives, used by a full build, by the next piece of a stream
// and by the finish in place, so the body sees no difference between them.
EntradasDoCorpo MessageView::_entradasDoCorpo(const Message& m) const {
    const QString texto = m.text();
    EntradasDoCorpo e;
    e.mensagemId = m.id;
    e.conversaId = m.conversationId;
    e.texto = texto;
    e.fontes = m.sources;
    e.acoes = m.acoes;
    e.ferramentasIntercaladas = _entradas.ferramentasIntercaladas;
    e.escrevendoAgora = _entradas.escrevendoAgora;
    e.transmitindo = message_view::respostaEstaVisualmenteEmStreaming(m, _entradas.transmitindo);
    e.escuro = _contexto.escuro;
    e.densidade = _entradas.densidade;
    e.estiloDosLinks = _entradas.estiloDosLinks;
    e.souAdmin = _contexto.souAdmin;
    e.construirFerramentas = _entradas.construirFerramentas;
    e.aoSalvarBloco = _contexto.aoSalvarBloco;
    return e;
}

void MessageView::_corpoDaResposta(const Message& m) {
    const EntradasDoCorpo e = _entradasDoCorpo(m);
    if (!_corpo) {
        _corpo = new CorpoDaResposta(this);
        // Connected once, when the body is made. The body is reused by later builds, and a
        // connection in each of them would emit linkAtivado several times for one click.
        connect(_corpo, &CorpoDaResposta::linkAtivado, this, &MessageView::linkAtivado);
    }
    _corpo->setObjectName(u"conteudo-"_qs + m.id);
    _corpo->definir(e);
    _coluna->addWidget(_corpo);
    // Tells _montar that this build used the body; without it the body would be taken off the
    // screen at the end of the build.
    _corpoColocado = true;
    // A change of parent in _limpar hides a widget, so a body that comes back from a bubble has to
    // be shown again.
    if (_corpo->isHidden()) _corpo->show();
}

// Fills the column from top to bottom: pin mark, header, live pieces or reasoning, media, videos,
// files, body, sources, then the stop button or the ending. _terminarNoLugar reproduces the last
// part of this order for an answer that ends in place, so a change here concerns it too.
void MessageView::_colunaDaResposta(const Message& m, bool streaming, const QString& texto) {
    _vazia = false;
    _menuDeUsuario = false;
    _menuAtivo = true;
    const tema::Cores& c = tema::atual().cores();
    _coluna->setContentsMargins(0, _entradas.continuaAnterior ? 2 : 8, 0, _entradas.fechaResposta ? 8 : 2);

    _coluna->addWidget(new IndicadorMensagemFixada(m, _contexto.aoAbrirFixadas, _contexto.loja,
                                                   _contexto.revisaoDasFixadas, this),
                       0, Qt::AlignLeft);
    // A part that continues the previous answer has no header and a top margin of 2 instead of 8,
    // so both read as one answer.
    if (!_entradas.continuaAnterior) {
        auto* topo = linha();
        topo->setSpacing(tema::espaco::p);
        auto* marca = new MarcaDoProvedor(m.model, _contexto.perfilDoProvedor, 18, this);
        marca->setObjectName(u"marca-do-provedor"_qs);
        topo->addWidget(marca);
        // The chosen label comes first, then the model's identifier; a message without a model is
        // called assistant in the user's language.
        const QString nome = m.model.isEmpty()
                                 ? idioma::t(u"Assistente"_qs)
                                 : (_contexto.rotuloDoModelo.isEmpty() ? m.model : _contexto.rotuloDoModelo);
        auto* rot = rotulo(nome, tema::Papel::tituloDeLista, c.naSuperficie, this);
        rot->setObjectName(u"rotulo-do-modelo"_qs);
        rot->setMinimumWidth(0);
        // Cut with an ellipsis at 420 pixels. The minimum width of 0 above lets the row shrink
        // further in a narrow column.
        rot->setText(rot->fontMetrics().elidedText(nome, Qt::ElideRight, 420));
        topo->addWidget(rot, 1);
        if (streaming) {
            auto* gira = rotulo(u"◌"_qs, tema::Papel::legenda, c.primaria, this);
            gira->setObjectName(u"indicador-de-progresso"_qs);
            topo->addWidget(gira);
            // Remembered so that _terminarNoLugar can take the spinner out of a header that
            // otherwise stays.
            _indicadorDeProgresso = gira;
        }
        ++_montagens.cabecalho;
        auto* cab = caixa(topo, this);
        cab->setObjectName(u"cabecalho-da-resposta"_qs);
        _coluna->addWidget(cab);
        // The column adds its own spacing between header and next piece, so the spacer supplies
        // just the rest: with a spacing of 4 it is 4, and the gap is 8.
        _coluna->addSpacing(8 - _coluna->spacing());
    }
    if (streaming)
        if (const std::optional<CartaoDeTransparencia> t = transparenciaAoVivo(m)) {
            // In a row of its own beside a stretch: the row gives the card its width of at most
            // 380 pixels before asking its height, so its wrapped lines are never cut (a column
            // asks a widget's height for the column's whole width, whatever its maximum).
            auto* fila = linha();
            auto* cartao = new TransparenciaDaMidia(t->ativa, t->posicao, t->estimativa, this);
            cartao->setMaximumWidth(380);
            fila->addWidget(cartao, 1);
            fila->addStretch();
            auto* lugar = caixa(fila, this);
            lugar->setObjectName(u"lugar-da-transparencia"_qs);
            _coluna->addWidget(lugar);
            _transparencia = lugar;
        }
    if (streaming) _estadoAoVivo(m, texto);
    if (!m.reasoning.trimmed().isEmpty() && _contexto.mostrarRaciocinio && !streaming)
        _coluna->addWidget(_raciocinio(m.reasoning));
    _midias(m, false);
    colocarVideos(_coluna, m, _contexto.aoGravarVideo, this);
    QList<ContentPart> prontos;
    for (const ContentPart& p : m.parts)
        if (p.type() == u"arquivo_remoto") prontos << p;
    if (!prontos.isEmpty()) _coluna->addWidget(new ArquivosProntos(prontos, this));
    // A body is made for text, for actions or for interleaved tools, so an answer that has only
    // called tools shows them too. Without any of these, a body from the build before is removed
    // by _montar.
    if (!texto.isEmpty() || !m.acoes.isEmpty() || !_entradas.ferramentasIntercaladas.isEmpty())
        _corpoDaResposta(m);
    if (!m.sources.isEmpty() && _entradas.mostrarCartoesDeFontes) _fontes(m);
    if (streaming && _entradas.podeParar) {
        auto* parar = botaoDeAcao(u"parar"_qs, u"Interromper"_qs, false, u"botao-parar"_qs, this);
        // botaoDeAcao colours its icons as primary or neutral; the stop button replaces that icon
        // with one in the error colour.
        parar->setIcon(recursos::iconeDaInterface(u"parar"_qs, c.erro));
        parar->setFixedSize(40, 40);
        QColor fundo = c.erro;
        fundo.setAlphaF(0.10);
        parar->setStyleSheet(u"QToolButton { background: "_qs + cor(fundo) + u"; border-radius: 10px; }"_qs);
        connect(parar, &QToolButton::clicked, this, &MessageView::pararPedido);
        _coluna->addWidget(parar, 0, Qt::AlignLeft);
        _botaoParar = parar;
    }
    // The ending belongs to a finished answer. While the stream runs its place is taken by the
    // stop button, if the answer may be stopped.
    if (!streaming) _fimDaResposta(m);
}

// Shared by the full build and the finish in place; it appends to the end of the column, so it has
// to run after the body is in position. Each note answers to its own status, and the action bar
// comes last, on the part that closes the answer.
void MessageView::_fimDaResposta(const Message& m) {
    const tema::Cores& c = tema::atual().cores();
    if (m.status == QLatin1String(models::statusCancelada)) {
        auto* l =
            rotulo(idioma::t(u"Interrompido por você."_qs), tema::Papel::corpo, c.naSuperficieVariante, this);
        QFont f = l->font();
        f.setItalic(true);
        l->setFont(f);
        l->setObjectName(u"interrompido"_qs);
        _coluna->addWidget(l);
    }
    if (cortadaPeloFechamento(m)) _cortadaPeloFechamento();
    if (m.status == QLatin1String(models::statusFalhou)) _caixaDeFalha(m);
    if (_entradas.fechaResposta) _barraDeAcoes(m);
}

void MessageView::_cortadaPeloFechamento() {
    const tema::Cores& c = tema::atual().cores();
    auto* l = linha();
    l->setSpacing(tema::espaco::p);
    auto* icone = new QLabel(this);
    icone->setPixmap(recursos::iconeDaInterface(u"aviso"_qs, c.naSuperficieVariante).pixmap(16, 16));
    icone->setStyleSheet(u"background: transparent;"_qs);
    l->addWidget(icone, 0, Qt::AlignVCenter);
    auto* texto = rotulo(idioma::t(u"O aplicativo fechou antes de terminar esta resposta."_qs),
                         tema::Papel::corpo, c.naSuperficieVariante, this);
    QFont f = texto->font();
    f.setItalic(true);
    texto->setFont(f);
    texto->setWordWrap(true);
    texto->setObjectName(u"interrompida-pelo-fechamento"_qs);
    l->addWidget(texto, 1);
    auto* regenerar = new QPushButton(recursos::iconeDaInterface(u"regenerar"_qs, c.primaria),
                                      idioma::t(u"Regenerar resposta"_qs), this);
    regenerar->setObjectName(u"regenerar-interrompida"_qs);
    regenerar->setFlat(true);
    regenerar->setCursor(Qt::PointingHandCursor);
    regenerar->setStyleSheet(u"QPushButton { color: "_qs + cor(c.primaria) +
                             u"; background: transparent; border: none; padding: 4px 8px; }"_qs);
    // Asks for the same action as the regenerate button of the bar, so the receiver needs no case
    // of its own for an interrupted answer.
    connect(regenerar, &QPushButton::clicked, this,
            [this] { Q_EMIT agiu(QString::fromLatin1(message_view::acaoRegenerar)); });
    l->addWidget(regenerar, 0, Qt::AlignVCenter);
    auto* faixa = caixa(l, this);
    faixa->setObjectName(u"faixa-interrompida"_qs);
    _coluna->addWidget(faixa);
}

void MessageView::_fontes(const Message& m) {
    auto* w = new Fontes(m.sources, _entradas.tamanhoDosCartoesDeFontes == u"small", this);
    connect(w, &Fontes::abrirPedido, this, &MessageView::linkAtivado);
    _coluna->addWidget(w);
}

void MessageView::_caixaDeFalha(const Message& m) {
    const tema::Cores& c = tema::atual().cores();
    auto* box = new QFrame(this);
    box->setObjectName(u"caixa-de-falha"_qs);
    // A theme without a colour for error containers falls back to the error colour; either is
    // thinned to 45% so the text stays readable on it.
    QColor fundo = c.containerErro.isValid() ? c.containerErro : c.erro;
    fundo.setAlphaF(0.45);
    box->setStyleSheet(u"#caixa-de-falha { background: "_qs + cor(fundo) + u"; border-radius: 12px; }"_qs);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    h->setSpacing(tema::espaco::m);
    auto* icone = new QLabel(box);
    icone->setPixmap(recursos::iconeDaInterface(u"aviso"_qs, c.erro).pixmap(20, 20));
    icone->setStyleSheet(u"background: transparent;"_qs);
    h->addWidget(icone, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout();
    col->setSpacing(tema::espaco::xs);
    // The box shows the wording prepared for the screen. The raw error in the message only decides
    // which extras appear below.
    auto* texto = rotulo(_contexto.erroParaTela, tema::Papel::corpo, c.naContainerErro, box);
    texto->setObjectName(u"texto-da-falha"_qs);
    texto->setWordWrap(true);
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(texto);
    const QString erro = m.error.value_or(QString());
    // The administrators' line leaves the tokens out when there is no count: model "x" with 812
    // tokens reads "modelo: x · 812 tokens de saída", without them "modelo: x".
    if (_contexto.souAdmin && !erro.isEmpty()) {
        QString meta = idioma::t(u"modelo"_qs) + u": "_qs + (m.model.isEmpty() ? u"?"_qs : m.model);
        if (m.tokensOut)
            meta += u" · "_qs + QString::number(*m.tokensOut) + u' ' + idioma::t(u"tokens de saída"_qs);
        auto* l = rotulo(meta, tema::Papel::legenda, c.naContainerErro, box);
        l->setObjectName(u"meta-da-falha"_qs);
        col->addWidget(l);
    }
    // contaConectada is part of _chaveDoFim, so once the account is connected the next definir
    // builds the box again without this button.
    if (erro.startsWith(QLatin1String(prefixoSessaoExpirada)) && !_contexto.contaConectada) {
        auto* entrar = new QPushButton(recursos::iconeDaInterface(u"entrar"_qs, c.naContainerSecundario),
                                       idioma::t(u"Entrar"_qs), box);
        entrar->setObjectName(u"chat-entrar-novamente"_qs);
        entrar->setStyleSheet(u"QPushButton { background: "_qs + cor(c.containerSecundario) +
                              u"; color: "_qs + cor(c.naContainerSecundario) +
                              u"; border: none; border-radius: "_qs + QString::number(tema::raio::botao) +
                              u"px; padding: 6px 14px; }"_qs);
        connect(entrar, &QPushButton::clicked, this, &MessageView::entrarPedido);
        col->addWidget(entrar, 0, Qt::AlignLeft);
    }
    h->addLayout(col, 1);
    _coluna->addWidget(box);
}

void MessageView::_barraDeAcoes(const Message& m) {
    const tema::Cores& c = tema::atual().cores();
    auto* l = linha();
    l->setSpacing(tema::espaco::xxs);
    ++_montagens.barraDeAcoes;
    auto* copiar = botaoDeAcao(u"copiar"_qs, u"Copiar"_qs, false, u"copiar"_qs, this);
    // The message as shown when the button is pressed: a kept bar outlives the build that made it.
    connect(copiar, &QToolButton::clicked, this, [this] {
        if (_entradas.mensagem)
            _copiar(acoes_mensagem_pessoal::textoParaCopiar(*_entradas.mensagem, _entradas.textoDaResposta));
    });
    l->addWidget(copiar);
    // Rating is offered for a concluded answer alone; a cancelled or failed one keeps copy,
    // regenerate and more. The current rating picks the filled icon, and it is part of the end
    // key, so a new rating draws the bar again.
    if (m.status == QLatin1String(models::statusConcluida)) {
        const QString atual = m.avaliacaoResposta();
        auto* gostei = botaoDeAcao(atual == u"up" ? u"gosteiCheio"_qs : u"gostei"_qs, u"Gostei"_qs,
                                   atual == u"up", u"gostei"_qs, this);
        // The signal names the button pressed and is sent whether or not that rating is already
        // marked; the view does not change its own mark here but waits for the updated message.
        connect(gostei, &QToolButton::clicked, this, [this] { Q_EMIT avaliacaoPedida(u"up"_qs); });
        auto* naoGostei = botaoDeAcao(atual == u"down" ? u"naoGosteiCheio"_qs : u"naoGostei"_qs,
                                      u"Não gostei"_qs, atual == u"down", u"nao-gostei"_qs, this);
        connect(naoGostei, &QToolButton::clicked, this, [this] { Q_EMIT avaliacaoPedida(u"down"_qs); });
        l->addWidget(gostei);
        l->addWidget(naoGostei);
    }
    auto* regenerar = botaoDeAcao(u"regenerar"_qs, u"Regenerar"_qs, false, u"regenerar"_qs, this);
    connect(regenerar, &QToolButton::clicked, this,
            [this] { Q_EMIT agiu(QString::fromLatin1(message_view::acaoRegenerar)); });
    l->addWidget(regenerar);
    auto* mais = botaoDeAcao(u"mais"_qs, u"Mais"_qs, false, u"mais"_qs, this);
    connect(mais, &QToolButton::clicked, this,
            [this, mais] { Q_EMIT menuPedido(mais->mapToGlobal(mais->rect().bottomLeft()), false); });
    l->addWidget(mais);
    auto* meta = rotulo(_textoDaMeta(m), tema::Papel::legenda, c.naSuperficieVariante, this);
    meta->setObjectName(u"meta-da-resposta"_qs);
    // Kept so that _montar can rewrite this label when the figures arrive, without making the
    // buttons again.
    _meta = meta;
    // Wrapping lets the label report a height for a narrow width, which LayoutDaBarra needs when
    // it puts the line under the buttons.
    meta->setWordWrap(true);
    l->setContentsMargins(0, 0, 0, 0);
    auto* botoes = caixa(l, this);
    auto* barra = caixa(new LayoutDaBarra(botoes, meta, tema::espaco::p), this);
    barra->setObjectName(u"barra-de-acoes"_qs);
    _coluna->addWidget(barra);
}

QString MessageView::_textoDaMeta(const Message& m) {
    // The time, how long the answer took and its tokens in and out, in the chosen language.
    QStringList partes{horaParaTeste(m.createdAt)};
    // An answer closed at the next start ends at that start, not when it stopped streaming.
    if (const auto d = demoraParaTeste(m); d && !cortadaPeloFechamento(m))
        partes.append(idioma::t(u"em %1"_qs).arg(*d));
    // Nothing is said of tokens without an output count; with one but no input count a dash stands
    // for the input. A full line reads "14:05 · em 3,2s · tokens: 1.200 de entrada, 350 de saída"
    // where the locale writes numbers that way.
    if (m.tokensOut)
        partes.append(idioma::t(u"tokens: %1 de entrada, %2 de saída"_qs)
                          .arg(m.tokensIn ? Idioma::locale().toString(*m.tokensIn) : u"-"_qs,
                               Idioma::locale().toString(*m.tokensOut)));
    return partes.join(u" · "_qs);
}

void MessageView::_bolhaCompartilhada(const Message& m, bool streaming, const QString& texto) {
    _vazia = false;
    const tema::Cores& c = tema::atual().cores();
    const std::optional<AutorDaMensagem> autor = m.autor();
    const bool ia = m.role == u"assistant";
    // An answer gets the fixed identity "ia", whatever its author says; a person's message takes
    // the author's id. The message is one's own when that id is the account's, and side, colour,
    // name and tick all follow from it.
    const QString idDoAutor = ia ? u"ia"_qs : (autor ? autor->texto("id") : QString());
    const bool minha = !ia && idDoAutor == _contexto.idDaConta;
    _menuDeUsuario = m.role == u"user";
    _menuAtivo = true;
    setObjectName(u"mensagem-de-"_qs + idDoAutor);
    // The 48 pixels go to the side away from the sender, so one's own bubbles keep right and the
    // others left. A message that starts a block stands 8 below the one before, the following ones
    // 2.
    _coluna->setContentsMargins(minha ? 48 : 0, _entradas.iniciaBloco ? 8 : 2, minha ? 0 : 48, 2);

    auto* h = linha();
    h->setSpacing(tema::espaco::p);
    if (minha) h->addStretch();
    if (!minha) {
        if (ia) {
            h->addWidget(new AvatarDaIa(28, this), 0, Qt::AlignTop);
        } else {
            auto* foto = new AvatarUsuario(28, this);
            foto->definir({}, autor ? autor->texto("nome") : QString());
            h->addWidget(foto, 0, Qt::AlignTop);
        }
    }
    auto* bolha = new QFrame(this);
    bolha->setObjectName(u"bolha-compartilhada"_qs);
    bolha->setStyleSheet(u"#bolha-compartilhada { background: "_qs +
                         cor(minha ? c.containerPrimario : c.superficieVariante) +
                         u"; border-radius: 14px; }"_qs);
    auto* col = new QVBoxLayout(bolha);
    col->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    col->setSpacing(tema::espaco::xs);
    // The name stands on the first message of a block and not on one's own; an author without a
    // name is shown with a general word.
    if (!minha && _entradas.iniciaBloco) {
        QString nome = ia ? idioma::t(u"IA da equipe"_qs) : (autor ? autor->texto("nome") : QString());
        if (nome.isEmpty()) nome = idioma::t(u"Alguém"_qs);
        auto* n = rotulo(nome, tema::Papel::legenda, c.primaria, bolha);
        n->setObjectName(u"nome-do-autor"_qs);
        col->addWidget(n);
    }
    if (autor && autor->texto("fixada") == u"true")
        col->addWidget(
            rotulo(idioma::t(u"Mensagem fixada"_qs), tema::Papel::legenda, c.naSuperficieVariante, bolha));
    if (autor && autor->texto("encaminhada") == u"true") {
        auto* enc = rotulo(idioma::t(u"Encaminhada"_qs), tema::Papel::legenda, c.naSuperficieVariante, bolha);
        QFont f = enc->font();
        f.setItalic(true);
        enc->setFont(f);
        col->addWidget(enc);
    }
    if (ia) {
        // The typing dots stand in for an answer that has no text yet, and go with the live
        // state (a final status or the end of the stream).
        if (streaming && m.text().isEmpty()) {
            auto* pontos = new PontosDaConversa(bolha);
            pontos->setObjectName(u"pontos-da-conversa"_qs);
            // As tall as a line of the answer, so the bubble keeps its height when the text comes.
            pontos->setMinimumHeight(QFontMetrics(tema::atual().fonte(tema::Papel::corpo)).height());
            col->addWidget(pontos, 0, Qt::AlignLeft);
        } else {
            _corpoDaResposta(m);
            // _corpoDaResposta puts the body in the column, as for an ordinary answer; here it
            // moves on into the bubble. _corpoColocado stays true, so _montar keeps it, and the
            // next _limpar fetches it back before the bubble goes.
            _coluna->removeWidget(_corpo);
            _corpo->setParent(bolha);
            col->addWidget(_corpo);
        }
        if (streaming && _entradas.podeParar) {
            auto* parar = new QPushButton(recursos::iconeDaInterface(u"parar"_qs, c.erro),
                                          idioma::t(u"Parar"_qs), bolha);
            parar->setObjectName(u"parar-compartilhado"_qs);
            parar->setFlat(true);
            connect(parar, &QPushButton::clicked, this, &MessageView::pararPedido);
            col->addWidget(parar, 0, Qt::AlignLeft);
        }
    } else {
        auto* t = rotulo(texto, tema::Papel::corpo, c.naSuperficie, bolha);
        t->setObjectName(u"texto-compartilhado"_qs);
        t->setWordWrap(true);
        t->setTextInteractionFlags(Qt::TextSelectableByMouse);
        col->addWidget(t);
    }
    if (!m.error.value_or(QString()).isEmpty())
        col->addWidget(rotulo(idioma::t(u"Falhou. Mande de novo."_qs), tema::Papel::legenda, c.erro, bolha));
    // The room's reactions: each emoji with how many people gave it.
    if (const Json* reacoes = autor ? json::campo(autor->mapa(), "reacoes") : nullptr;
        reacoes && reacoes->is_object() && !reacoes->empty()) {
        QStringList partes;
        // The limit of 12 counts the reactions written, not the entries read, so empty ones use up
        // no place. Two people on one emoji and an empty list on another give a single "emoji 2".
        for (auto it = reacoes->begin(); it != reacoes->end() && partes.size() < 12; ++it) {
            // An entry that is not a list counts as zero and is left out.
            const qsizetype quantos = it.value().is_array() ? qsizetype(it.value().size()) : 0;
            if (quantos > 0)
                partes << QString::fromStdString(it.key()).left(16) + u' ' + QString::number(quantos);
        }
        if (!partes.isEmpty()) {
            auto* r = rotulo(partes.join(u"   "_qs), tema::Papel::legenda, c.naSuperficieVariante, bolha);
            r->setObjectName(u"reacoes-da-mensagem"_qs);
            col->addWidget(r);
        }
    }
    auto* tempo = linha();
    tempo->addStretch();
    tempo->addWidget(rotulo(horaParaTeste(m.createdAt), tema::Papel::legenda, c.naSuperficieVariante, bolha));
    if (minha) {
        // The tick says how far the message got: never further than the room took it.
        const EstadoDoTique estado = _contexto.tique.value_or(EstadoDoTique::enviado);
        // Indexed by the number of the state, so the rows must stay in the order of EstadoDoTique
        // and cover all of its values; a new state needs its row in the same place.
        const struct {
            const char* nome;
            QString sinal;
            QColor cor;
        } tiques[] = {
            {"enviando", u"○"_qs, c.naSuperficieVariante},
            {"enviado", u"✓"_qs, c.naSuperficieVariante},
            {"entregue", u"✓✓"_qs, c.naSuperficieVariante},
            {"lida", u"✓✓"_qs, c.primaria},
            {"falhou", u"!"_qs, c.erro},
        };
        const auto& t = tiques[int(estado)];
        auto* tique = rotulo(t.sinal, tema::Papel::legenda, t.cor, bolha);
        tique->setObjectName(u"tique-"_qs + QString::fromLatin1(t.nome));
        tempo->addWidget(tique);
    }
    col->addLayout(tempo);
    h->addWidget(bolha, 1);
    if (!minha) h->addStretch();
    // The body, when drawn, lives in the bubble; the column holds the row.
    auto* fila = caixa(h, this);
    _coluna->addWidget(fila);
}

void MessageView::contextMenuEvent(QContextMenuEvent* evento) {
    if (!_menuAtivo) {
        // Accepted although nothing opens: an ignored event would travel on to the parent widget,
        // which might show a menu of its own.
        evento->accept();
        return;
    }
    // A right click on an answer's selection opens the selection menu instead.
    if (!_menuDeUsuario && _corpo && _corpo->selecao() && _entradas.mensagem &&
        _corpo->rect().contains(_corpo->mapFromGlobal(evento->globalPos()))) {
        const QString selecionado = _corpo->selecao()->textoSelecionado();
        // With no text selected the click falls through to the message's ordinary menu below.
        if (!selecionado.isEmpty()) {
            evento->accept();
            QPointer<MessageView> eu = this;
            // The coroutine gets its values as parameters, not as captures: the lambda object is
            // gone once this statement ends, while parameters are kept in the coroutine's frame
            // for as long as the menu is open.
            assincrono::soltar(
                [](QPointer<MessageView> vista, QPoint onde, Message m, QString texto,
                   std::function<QCoro::Task<>(Message)> alternarFixada, const Store* loja) -> QCoro::Task<> {
                    auto menu = acoes_mensagem_pessoal::menuDaSelecao(
                        vista, onde, std::move(m), std::move(texto), std::move(alternarFixada), loja);
                    const std::optional<QString> acao = co_await std::move(menu);
                    // The view can be destroyed while the menu waits for a choice, so the guarded
                    // pointer is tested before the signal; a menu closed without a choice gives no
                    // action.
                    if (acao && vista) Q_EMIT vista->agiu(*acao);
                }(eu, evento->globalPos(), *_entradas.mensagem, selecionado, _contexto.aoAlternarFixada,
                                                                                            _contexto.loja),
                u"[mensagem] menu da seleção: "_qs);
            return;
        }
    }
    Q_EMIT menuPedido(evento->globalPos(), _menuDeUsuario);
    evento->accept();
}
