/*
 * Runs the reply area of a conversation: the text field and its stored draft, replies, internal
 * notes, waiting files, voice recordings, AI proposals and templates. State changes lead to
 * redesenhar, which compares a key of what is shown and rebuilds the surroundings of the field
 * when the key differs, while the field itself survives. Sends, drafts and typing notices go
 * through the conversation's controller in coroutines. After a wait these test a shared life flag
 * before touching members, and then the session before touching the interface. One flag keeps a
 * second send out while one is running, and another puts draft saves in sequence.
 */
#include "ui/mensagens/compositor_conversa_mensagens.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/texto/idioma.h"
#include "data/store_preferencias.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/conversa/conversa_mensagens.h"
#include "mensagens/site/envio_chatwoot.h"
#include "mensagens/mensageiros.h"
#include "mensagens/mensagens_api.h"
#include "plataforma/gravador_de_audio.h"
#include "plataforma/pastas.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/entrada_desktop.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/atendimento_conversa.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/compositor_mensagens.h"
#include "ui/mensagens/conversa_mensagens_view.h"
#include "ui/mensagens/folha_de_modelos.h"
#include "ui/mensagens/painel_emoji_mensagens.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

using namespace Qt::StringLiterals;
namespace cm = conversa_mensagens;

namespace {

// Held in the source language and translated where it is used, so the notice follows the language
// in force at that moment.
const QString kNaoSalvou = u"Não foi possível salvar"_s;

// An exception_ptr reveals its type only when it is rethrown. Three types bring their own message;
// for the rest the empty handler lets control reach the general text below.
QString textoDoDesfecho(std::exception_ptr erro) {
    // The three outcomes of a send that may have happened speak for themselves.
    try {
        std::rethrow_exception(erro);
    } catch (const IntencaoConversaConsumida& e) {
        return e.mensagem();
    } catch (const IntencaoConversaIncerta& e) {
        return e.mensagem();
    } catch (const IntencaoSiteJaGuardada& e) {
        return e.mensagem();
    } catch (...) {
    }
    return mensagens_api::textoDoErroDeMensagens(erro);
}

// Decides what happens to the content of a failed send. After aceito or incerto the callers clear
// it, since repeating it could deliver it twice; after outro, enviar puts the text back in the
// field.
enum class Desfecho { aceito, incerto, siteGuardado, outro };

Desfecho desfechoDe(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const IntencaoConversaConsumida&) {
        return Desfecho::aceito;
    } catch (const IntencaoConversaIncerta&) {
        return Desfecho::incerto;
    } catch (const IntencaoSiteJaGuardada&) {
        return Desfecho::siteGuardado;
    } catch (...) {
    }
    return Desfecho::outro;
}

QLabel* textoDaFaixa(const QString& texto, QWidget* pai) {
    auto* t = componentes::textoSimples(texto, 12.5, tema::atual().cores().naSuperficie);
    t->setParent(pai);
    t->setObjectName(u"texto-da-faixa"_s);
    t->setWordWrap(true);
    return t;
}

} // namespace

// Creates the parts that survive redraws: the box for what goes above the field, the shortcut
// strip, the compact composer, its paste and drop wrapper and the two timers. Later draws refill
// or hide these, so the typed text and the cursor are not lost.
CompositorConversaMensagens::CompositorConversaMensagens(ConversaMensagensView* vista,
                                                         ControleConversaMensagens* controle,
                                                         QString contaDaTela, Preferencias* preferencias,
                                                         QWidget* pai, FabricaDeGravador fabricaDeGravador)
    : QWidget(pai), _vista(vista), _controle(controle), _contaDaTela(std::move(contaDaTela)),
      _preferencias(preferencias), _fabricaDeGravador(std::move(fabricaDeGravador)) {
    setObjectName(u"mensagens-compositor"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(6, 6, 6, 8);
    _coluna->setSpacing(6);
    auto* conteudo = new QWidget;
    auto* dentro = new QVBoxLayout(conteudo);
    dentro->setContentsMargins(0, 0, 0, 0);
    dentro->setSpacing(6);
    _acima = new QWidget(conteudo);
    auto* acima = new QVBoxLayout(_acima);
    acima->setContentsMargins(0, 0, 0, 0);
    acima->setSpacing(6);
    dentro->addWidget(_acima);
    _faixaAtalhos = new QWidget(conteudo);
    _faixaAtalhos->setObjectName(u"mensagens-faixa-atalhos"_s);
    auto* atalhos = new QVBoxLayout(_faixaAtalhos);
    atalhos->setContentsMargins(0, 0, 0, 0);
    _faixaAtalhos->hide();
    dentro->addWidget(_faixaAtalhos);
    _compacto = new CompositorMensagensCompacto(conteudo);
    dentro->addWidget(_compacto);
    // Files pasted or dropped join the ones waiting to go; a paste that ends after the
    // conversation or the account changed is dropped.
    _entrada = new EntradaDesktop(_compacto->campo(), conteudo, this);
    _entrada->aoReceberArquivos = [this](QList<ArquivoEscolhido> arquivos) {
        return prepararArquivos(std::move(arquivos));
    };
    // The controller's address is part of the identity, so a new controller counts as a change
    // even when it serves the same conversation. Without a session the identity is empty.
    _entrada->identidade = [this]() -> QString {
        if (!_sessao() || !_controle) return QString();
        const AlvoConversaMensagens a = _controle->alvo();
        return QString::number(quintptr(_controle.data())) + u'|' + a.contaLumora + u'|' + a.caixaId + u'|' +
               a.conversaId;
    };
    _entrada->aoAvisar = [this](const QString& texto) {
        if (_sessao()) visual_mensagens::avisarMensagens(this, texto);
    };
    _coluna->addWidget(_entrada);
    _timerGravacao = new relogio::Temporizador(this);
    _timerGravacao->setRepetir(true);
    // Writes the elapsed time straight into the label, because time is not part of the drawing key
    // and a redraw would not refresh it. Each tick also repeats the recording notice to the
    // controller.
    connect(_timerGravacao, &relogio::Temporizador::disparou, this, [this] {
        if (!gravando() || !_sessao()) return;
        if (_tempoGravado) _tempoGravado->setText(_textoDaGravacao());
        if (_controle->conta())
            _controle->digitando(true, u"gravando"_s, _conversa ? _conversa->ultima_entrada_id : QString());
    });
    _timerRascunho = new relogio::Temporizador(this);
    connect(_timerRascunho, &relogio::Temporizador::disparou, this, [this] {
        QPointer<CompositorConversaMensagens> eu(this);
        // The pointer is passed as a parameter and not captured: parameters are copied into the
        // coroutine's frame, while the captures of this temporary lambda would be gone after the
        // first suspension.
        assincrono::soltar(
            [](QPointer<CompositorConversaMensagens> eu) -> QCoro::Task<> {
                if (!eu) co_return;
                // The coroutine keeps its own reference to the flag, so it can still be read after
                // the composer is destroyed.
                const std::shared_ptr<bool> vivo = eu->_vivo;
                try {
                    co_await eu->salvarRascunho();
                } catch (...) {
                    if (*vivo && eu && eu->_sessao())
                        visual_mensagens::avisarMensagens(eu, idioma::t(kNaoSalvou));
                }
            }(eu),
            u"[mensagens] rascunho: "_s);
    });
    redesenhar();
}

// The flag falls before the rest of the teardown. A QPointer is cleared only by the base class
// destructors, which run after this body, so it alone would not show a waiting coroutine that the
// members are going away.
CompositorConversaMensagens::~CompositorConversaMensagens() {
    *_vivo = false;
    abandonarGravacao();
}

// True while the composer lives, the view exists and the view's session is still the current one.
// This reads members, so a coroutine that has waited must test its own copy of the life flag
// before calling it.
bool CompositorConversaMensagens::_sessao() const {
    return *_vivo && _vista && _vista->sessaoAtual();
}

QPlainTextEdit* CompositorConversaMensagens::campo() const {
    return _compacto->campo();
}

// Silent once the session has ended, so an error of one account is not shown to the next.
void CompositorConversaMensagens::_avisarErro(std::exception_ptr erro) {
    if (_sessao()) visual_mensagens::avisarMensagens(this, textoDoDesfecho(erro));
}

// The account is part of the key, which gives each account its own emoji lists; callers append
// ".recentes" or ".favoritos".
QString CompositorConversaMensagens::_chaveDasPreferencias() const {
    return u"mensagens.emoji."_s + (_controle ? _controle->alvo().contaLumora : QString());
}

// Takes the conversation's new state and, when it comes from a read, reconciles the stored draft
// with the field. _rascunhoSalvo is the text both sides last agreed on: if the field still equals
// it, nothing was typed here and the stored draft may replace it. With "oi" agreed, "oi" in the
// field and "olá" stored, the field becomes "olá"; with "oi, tudo bem" in the field, the typed
// text stays.
void CompositorConversaMensagens::definirConversa(const std::optional<ConversaMsg>& conversa,
                                                  bool depoisDeLer) {
    _conversa = conversa;
    if (depoisDeLer) {
        const QString guardado = conversa ? conversa->rascunho : QString();
        if (campo()->toPlainText() == _rascunhoSalvo) {
            _rascunhoSalvo = guardado;
            _avisouConflito = false;
            _emConflito = false;
            if (campo()->toPlainText() != guardado) {
                // Loading a stored draft must not count as typing, which would report activity to
                // the controller and schedule another save.
                QSignalBlocker bloqueio(campo());
                campo()->setPlainText(guardado);
                campo()->moveCursor(QTextCursor::End);
            }
        } else if (_emConflito) {
            // The text of this editor stays and becomes the draft over the other window's.
            _rascunhoSalvo = guardado;
            _emConflito = false;
            // Having adopted the other window's text as the expected one, the next save can
            // replace it. In note mode the field holds a note, so no save is scheduled.
            if (!_modoNota) _timerRascunho->iniciar(kPausaDoRascunhoMs);
        }
    }
    redesenhar();
}

// Returns the composer to an empty state. The timer stops and the signals are blocked before the
// field is cleared, and the agreed draft is emptied with it, so the empty field is not saved over
// the conversation's stored draft.
void CompositorConversaMensagens::esquecer() {
    _timerRascunho->parar();
    abandonarGravacao();
    _respondendo.reset();
    _sugestoes.clear();
    _agenteDaSugestao.clear();
    _anexos.clear();
    _modoNota = false;
    _emConflito = false;
    {
        QSignalBlocker bloqueio(campo());
        campo()->clear();
    }
    _rascunhoSalvo.clear();
    redesenhar();
}

// Only marks the message as quoted; its id is read when the text is sent.
void CompositorConversaMensagens::responder(const MensagemMsg& mensagem) {
    if (!_sessao()) return;
    _respondendo = mensagem;
    redesenhar();
    focar();
}

// Note mode also lifts the closed reply window in _redesenhar, so a note can be written where a
// reply to the contact cannot.
void CompositorConversaMensagens::entrarEmNota() {
    if (!_sessao()) return;
    _modoNota = true;
    redesenhar();
    focar();
}

// The field can be hidden behind a blocking banner, and then it must not take the focus.
void CompositorConversaMensagens::focar() {
    if (campo()->isVisibleTo(window())) campo()->setFocus(Qt::OtherFocusReason);
}

// ---- drawing ----

void CompositorConversaMensagens::_esvaziar() {
    // Empties the box above the field and keeps the box itself. Items taken from a layout belong
    // to the caller, hence the delete after the widget is removed.
    if (QLayout* l = _acima->layout()) {
        while (QLayoutItem* item = l->takeAt(0)) {
            if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
            delete item;
        }
    }
    // The blocking banner sits directly in the outer column, outside the box emptied above, so it
    // needs its own removal and its pointer reset.
    if (_travado) {
        componentes::tirarDaTela(_travado);
        _travado = nullptr;
    }
}

// Builds the banner that stands in place of the field. The key serves as object name and as style
// selector, so the two cannot drift apart. The flags choose the buttons: a template button with a
// clock icon, a note button, or no button row when both are false.
void CompositorConversaMensagens::_montarTravado(const QString& chave, const QString& texto, bool modelo,
                                                 bool nota) {
    const tema::Cores& c = tema::atual().cores();
    _travado = new QFrame(this);
    _travado->setObjectName(chave);
    _travado->setStyleSheet(u"QFrame#%1{background:%2;border-radius:10px;}"_s.arg(
        chave, tema::css(componentes::comAlfa(QColor(0xFFE8A317), 0.15))));
    auto* v = new QVBoxLayout(_travado);
    v->setContentsMargins(14, 10, 14, 10);
    auto* h = new QHBoxLayout;
    h->addWidget(componentes::iconeFixo(modelo ? u"relogio"_s : u"info"_s, c.naSuperficie, 16), 0,
                 Qt::AlignTop);
    h->addSpacing(8);
    h->addWidget(textoDaFaixa(texto, _travado), 1);
    v->addLayout(h);
    if (modelo || nota) {
        auto* botoes = new QHBoxLayout;
        botoes->addStretch(1);
        if (nota) {
            QPushButton* b =
                componentes::botao(idioma::t(u"Nota interna"_s), modelo ? nullptr : nullptr, _travado);
            b->setObjectName(u"mensagens-nota-interna"_s);
            b->setIcon(recursos::iconeDaInterface(u"editar"_s, c.primaria));
            connect(b, &QPushButton::clicked, this, &CompositorConversaMensagens::entrarEmNota);
            botoes->addWidget(b);
        }
        if (modelo) {
            QPushButton* b =
                componentes::botao(idioma::t(u"Enviar modelo aprovado"_s), "preenchido", _travado);
            b->setObjectName(u"mensagens-enviar-modelo"_s);
            b->setIcon(recursos::iconeDaInterface(u"documento"_s, c.naPrimaria));
            connect(b, &QPushButton::clicked, this,
                    [this] { assincrono::soltar(escolherModelo(), u"[mensagens] modelo: "_s); });
            botoes->addWidget(b);
        }
        v->addLayout(botoes);
    }
    // Position 0 puts the banner ahead of the entry, which the caller has already hidden.
    _coluna->insertWidget(0, _travado);
}

void CompositorConversaMensagens::redesenhar() {
    if (!*_vivo) return;
    // Drawn again only when what it shows changed: the view asks on every notification.
    QByteArray chave = _chaveDoDesenho();
    if (chave != _desenhado) {
        // Stored before drawing, so a nested call that finds the same state does not start the
        // drawing again.
        _desenhado = std::move(chave);
        _redesenhar();
    }
    // Runs even when the key did not change: the strip depends on the field's text, which the
    // drawing key leaves out on purpose, and it has a key of its own.
    _montarAtalhos();
}

// Serialises the state that the drawing reads. Whoever makes _redesenhar or _montarCompositor
// depend on something new must add it here, or its changes will not reach the screen. Without a
// session the composer is hidden, so theme, text scale, language and the session flag are enough.
QByteArray CompositorConversaMensagens::_chaveDoDesenho() const {
    const tema::Tema& tm = tema::atual();
    QByteArray k = QByteArray::number(tm.escuro()) + '|' + QByteArray::number(tm.escalaTexto()) + '|' +
                   Idioma::codigo().toUtf8() + '|' + QByteArray::number(_sessao());
    if (!_sessao()) return k;
    const std::optional<ContaMensageiro> conta = _controle->conta();
    if (conta) k += json::bytes(CodecJanelaConversa::conta(*conta));
    k += '|';
    if (_conversa) {
        // The reply windows move with the clock: their state is part of what is drawn.
        k += QByteArray::number(_conversa->janelaS() == 0) + QByteArray::number(_conversa->humanoS() >= 1);
        if (_conversa->sugestao_ia)
            k +=
                json::bytes(*_conversa->sugestao_ia) + QByteArray::number(_vista ? _vista->width() : width());
    }
    k += '|' + QByteArray::number(_modoNota) + QByteArray::number(_enviando) +
         QByteArray::number(gravando()) + QByteArray::number(_largoParaBotaoRapido()) + '|';
    for (const Anexo& a : _anexos)
        k += a.nome.toUtf8() + '/' + a.mime.toUtf8() + '/' + QByteArray::number(a.bytes.size()) + ';';
    k += '|';
    if (_respondendo) k += _respondendo->id.toUtf8() + '/' + _respondendo->previa().toUtf8();
    k += '|' + _sugestoes.join(u'\n').toUtf8();
    // The chips take their maximum width from the composer, so width enters the key only while
    // there are suggestions.
    if (!_sugestoes.isEmpty()) k += QByteArray::number(width());
    k += '|' + _controle->operacional().modoEfetivo.modo.toUtf8() + '|' +
         QByteArray::number(_vista && _vista->ocupado());
    AtendimentoDaConversa* painel = _painel();
    // The panel's address is included so that a replaced panel causes a draw, which is where
    // _seguirPainel connects to the new one.
    k += '|' + QByteArray::number(quintptr(painel)) + QByteArray::number(painel && painel->temAtalhos());
    return k;
}

// Chooses one of four results: hidden without a session, a banner for someone who may not reply, a
// banner for a closed reply window, or the composer. The earlier cases return at once, so their
// order is their priority.
void CompositorConversaMensagens::_redesenhar() {
    // Comes before the early returns, so the link to the panel is kept up to date even when the
    // composer ends up hidden or blocked.
    _seguirPainel();
    // Remembers which side of the width limit was drawn; resizeEvent compares against it.
    _largo = _largoParaBotaoRapido();
    _esvaziar();
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(u"QWidget#mensagens-compositor{background:%1;}"_s.arg(tema::css(c.containerMaisBaixo)));
    const bool sessao = _sessao();
    setVisible(sessao);
    if (!sessao) return;
    const std::optional<ContaMensageiro> conta = _controle->conta();
    const std::shared_ptr<const Mensageiro> mensageiro =
        Mensageiros::de(registros_mensagens::canalDe(_contaDaTela));
    // 1. A reader of a shared inbox.
    if (conta && !cm::podeResponder(conta)) {
        // The entry is hidden and not destroyed, so text already in the field is still there when
        // replying becomes possible again.
        _entrada->hide();
        _montarTravado(u"mensagens-so-ver"_s,
                       idioma::t(u"Você pode ver esta caixa, mas quem compartilhou não liberou responder."_s),
                       false, false);
        return;
    }
    // 2. The channel's reply window closed.
    const bool humano = _conversa && mensageiro->respostaHumanaEm7Dias() && _conversa->janelaS() == 0 &&
                        _conversa->humanoS() >= 1;
    // Closed needs a channel with the 24-hour rule, a known conversation with no time left, and no
    // note being written. The longer human window reopens it: with janelaS at 0 and humanoS at
    // 3600, a channel that allows the seven days stays open, and with humanoS at 0 it closes.
    const bool fechada =
        mensageiro->janelaDe24h() && _conversa && _conversa->janelaS() == 0 && !_modoNota && !humano;
    // Notes are for a team, so the closed banner offers them only when the inbox is shared.
    const bool compartilhada = conta && conta->compartilhada();
    if (fechada) {
        _entrada->hide();
        // Channels with the seven-day rule get a text that asks the person to wait, without a
        // template button; the others are offered the approved template.
        if (mensageiro->respostaHumanaEm7Dias())
            _montarTravado(
                u"mensagens-janela-fechada"_s,
                idioma::t(u"A Meta só deixa responder quem escreveu nos últimos 7 dias. Espere a pessoa "
                          "escrever de novo."_s),
                false, compartilhada);
        else
            _montarTravado(
                u"mensagens-fora-da-janela"_s,
                idioma::t(u"Já passaram 24 horas desde a última mensagem deste contato. Pela regra da "
                          "Meta, agora só dá para enviar um modelo aprovado."_s),
                true, compartilhada);
        return;
    }
    _entrada->show();
    _montarCompositor();
}

// ---- the customer-service panel's quick replies and shortcuts ----

AtendimentoDaConversa* CompositorConversaMensagens::_painel() const {
    return _vista ? _vista->atendimento() : nullptr;
}

// Keeps a single connection to the current panel. This runs on every draw, and returning early for
// the same panel is what stops the connections from piling up.
void CompositorConversaMensagens::_seguirPainel() {
    AtendimentoDaConversa* painel = _painel();
    if (painel == _painelSeguido.data()) return;
    // On the first run the stored connection is empty, and disconnecting it does nothing.
    disconnect(_ligacaoDoPainel);
    _painelSeguido = painel;
    if (!painel) return;
    // The panel moves with its port and with the field's text; the composer is redrawn only
    // when the panel starts or stops offering quick replies.
    _ligacaoDoPainel = connect(painel, &AtendimentoDaConversa::revisaoMudou, this, [this] {
        if (!_sessao()) return;
        AtendimentoDaConversa* p = _painel();
        const std::optional<ContaMensageiro> conta = _controle->conta();
        const bool chatwoot = conta && envio_chatwoot::caixaSiteChatwoot(*conta);
        // Must stay the same condition that _montarCompositor uses for _painelTinhaAtalhos, since
        // the comparison below measures a change against it.
        const bool tem = !chatwoot && p && p->temAtalhos();
        // If the last draw had quick replies and the panel now has none, or the reverse, the
        // buttons have to change. Behind a blocking banner there are no such buttons, so only the
        // strip is looked at.
        if (tem != _painelTinhaAtalhos && !_travado)
            redesenhar();
        else
            _montarAtalhos();
    });
}

// Called on every redraw request and panel change, so it does as little as it can: it works out
// whether the strip should show and replaces it only when its text or the quick replies differ
// from last time.
void CompositorConversaMensagens::_montarAtalhos() {
    AtendimentoDaConversa* painel = _painel();
    bool mostra = _sessao() && painel && !_travado && !_modoNota && !gravando() && painel->atual() &&
                  !painel->ocupado();
    const std::optional<ContaMensageiro> conta = mostra ? _controle->conta() : std::nullopt;
    if (conta && envio_chatwoot::caixaSiteChatwoot(*conta)) mostra = false;
    const QString texto = campo()->toPlainText();
    // The panel reads the field through the text the view keeps in step with it; until that
    // caught up, the strip waits for the panel's own notice.
    const TextoDoCompositor* doPainel = _vista ? _vista->textoDoCompositor() : nullptr;
    // Leaving here keeps the present strip as it is; one built now would be matched against an
    // older text.
    if (mostra && doPainel && doPainel->texto() != texto) return;
    QByteArray chave;
    if (mostra) {
        chave = texto.toUtf8();
        // The quick replies are part of the key, so editing one refreshes the strip even though
        // the text in the field stayed the same.
        if (PortaAtendimentoConversa* porta = painel->porta())
            if (const std::optional<Json> r = porta->retrato())
                if (const Json* respostas = json::campo(*r, "respostas"))
                    chave += '|' + json::bytes(*respostas);
    }
    // The key alone is not enough: it can be empty both for a hidden strip and for an empty field,
    // so the presence of the strip is compared as well.
    if (chave == _chaveDosAtalhos && (_atalhosMontados != nullptr) == mostra) return;
    _chaveDosAtalhos = chave;
    if (_atalhosMontados) componentes::tirarDaTela(_atalhosMontados);
    _atalhosMontados = mostra ? painel->atalhosDoCampo(_faixaAtalhos) : nullptr;
    if (_atalhosMontados) _faixaAtalhos->layout()->addWidget(_atalhosMontados);
    _faixaAtalhos->setVisible(_atalhosMontados != nullptr);
}

void CompositorConversaMensagens::_abrirRespostasRapidas(QWidget* ancora) {
    AtendimentoDaConversa* painel = _painel();
    if (!_sessao() || !painel || _enviando || gravando()) return;
    assincrono::soltar(painel->abrirPainel(ancora), u"[mensagens] respostas rápidas: "_s);
}

// Measures the whole view when there is one, not just the composer.
bool CompositorConversaMensagens::_largoParaBotaoRapido() const {
    return (_vista ? _vista->width() : width()) >= kLarguraDoBotaoRapido;
}

void CompositorConversaMensagens::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Redraws when the limit is crossed, in either direction, and not for every pixel of a resize.
    if (_largoParaBotaoRapido() != _largo && _sessao()) redesenhar();
}

// ---- the AI's draft ----

namespace {

// A missing value or one that is not a string becomes an empty string, which lets callers fall
// back with a single isEmpty test.
QString textoDoMapa(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// At most six lines of `texto` at `largura`; when more would follow, the sixth ends in an
// ellipsis.
QString ateSeisLinhas(const QString& texto, const QFont& fonte, int largura) {
    QString corrido = texto;
    // QTextLayout treats its text as one paragraph and breaks at line separators, not at newlines.
    // One character replaces one character, so positions found in this copy are valid in the
    // original text.
    corrido.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(corrido, fonte);
    layout.beginLayout();
    int linhas = 0;
    int inicioDaSexta = -1;
    int tamanhoDaSexta = 0;
    bool sobra = false;
    while (true) {
        QTextLine linha = layout.createLine();
        if (!linha.isValid()) break;
        linha.setLineWidth(largura);
        // The position of the sixth line is noted as it passes, because it is needed only if a
        // seventh line turns out to exist.
        if (++linhas == 6) {
            inicioDaSexta = linha.textStart();
            tamanhoDaSexta = linha.textLength();
        }
        // The seventh line is laid out just to learn that text remains; reaching it ends the work,
        // so a very long text is not laid out in full.
        if (linhas == 7) {
            sobra = true;
            break;
        }
    }
    layout.endLayout();
    if (!sobra) return texto;
    // The first five lines are kept as they are. If the sixth starts at 200 and has 40 characters,
    // characters 200 to 239 are trimmed, gain an ellipsis and are cut again should that make them
    // too wide.
    const QString sexta = texto.mid(inicioDaSexta, tamanhoDaSexta).trimmed() + u'…';
    return texto.left(inicioDaSexta) + QFontMetrics(fonte).elidedText(sexta, Qt::ElideRight, largura);
}

} // namespace

// Builds the card for the AI's proposal. The text is a shortened view: taking the draft copies the
// full text from the conversation, not from this label.
QWidget* CompositorConversaMensagens::_montarRascunhoDaIa(const Json& sugestao) {
    const tema::Cores& c = tema::atual().cores();
    auto* cartao = new QFrame;
    cartao->setObjectName(u"mensagens-rascunho-ia"_s);
    cartao->setStyleSheet(u"QFrame#mensagens-rascunho-ia{background:%1;border-radius:12px;}"_s.arg(
        tema::css(componentes::comAlfa(c.containerSecundario, 0.6))));
    auto* v = new QVBoxLayout(cartao);
    v->setContentsMargins(12, 8, 12, 8);
    v->setSpacing(4);
    QString agente = textoDoMapa(sugestao, "agente_nome");
    if (agente.isEmpty()) agente = idioma::t(u"Atendente IA"_s);
    auto* titulo =
        componentes::textoSimples(idioma::t(u"Rascunho de"_s) + u' ' + agente, 11.5, c.naSuperficieVariante);
    titulo->setObjectName(u"mensagens-rascunho-autor"_s);
    titulo->setToolTip(componentes::dicaLiteral(titulo->text()));
    v->addWidget(titulo);
    const QString texto = textoDoMapa(sugestao, "texto");
    auto* corpo = componentes::textoSimples(QString(), 13, c.naSuperficie);
    corpo->setObjectName(u"mensagens-rascunho-texto"_s);
    corpo->setWordWrap(true);
    // Leaves 48 pixels for margins but does not go below 160: a view of 400 gives 352, one of 180
    // gives 160.
    corpo->setText(
        ateSeisLinhas(texto, corpo->font(), std::max(160, (_vista ? _vista->width() : width()) - 48)));
    v->addWidget(corpo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton* descartar = componentes::botao(idioma::t(u"Descartar"_s), nullptr, cartao);
    descartar->setObjectName(u"mensagens-rascunho-descartar"_s);
    QPushButton* usar = componentes::botao(idioma::t(u"Usar e revisar"_s), nullptr, cartao);
    usar->setObjectName(u"mensagens-rascunho-usar"_s);
    // A tonal button: the draft is a proposal, quieter than a send.
    usar->setStyleSheet(u"QPushButton#mensagens-rascunho-usar{background:%1;color:%2;}"
                        u"QPushButton#mensagens-rascunho-usar:hover{background:%3;}"_s.arg(
                            tema::css(c.containerSecundario), tema::css(c.naContainerSecundario),
                            tema::css(c.containerSecundario.darker(106))));
    // Read when the card is built. _enviando is part of the drawing key, so the card is built
    // again when a send starts or ends.
    const bool livre = !_enviando;
    descartar->setEnabled(livre);
    usar->setEnabled(livre);
    // Both buttons go off before the request starts, so a second press cannot discard or take the
    // same draft while the answer is pending.
    connect(descartar, &QPushButton::clicked, this, [this, descartar, usar] {
        descartar->setEnabled(false);
        usar->setEnabled(false);
        assincrono::soltar(descartarRascunhoDaIa(), u"[mensagens] rascunho da IA: "_s);
    });
    connect(usar, &QPushButton::clicked, this, [this, descartar, usar] {
        descartar->setEnabled(false);
        usar->setEnabled(false);
        usarRascunhoDaIa();
    });
    botoes->addWidget(descartar);
    botoes->addWidget(usar);
    v->addLayout(botoes);
    return cartao;
}

void CompositorConversaMensagens::usarRascunhoDaIa() {
    if (!_sessao() || _enviando || !_conversa || !_conversa->sugestao_ia ||
        !_conversa->sugestao_ia->is_object())
        return;
    // A copy, because the conversation's own suggestion can be replaced or removed once it is
    // discarded below.
    const Json sugestao = *_conversa->sugestao_ia;
    // Only into the field: the person reviews it and sends it, or not.
    _agenteDaSugestao = textoDoMapa(sugestao, "agente");
    // Replaces what the field held. Signals are not blocked here, so the text counts as typed and
    // is kept as the conversation's draft.
    campo()->setPlainText(textoDoMapa(sugestao, "texto"));
    campo()->moveCursor(QTextCursor::End);
    focar();
    // The proposal now lives in the field, so the stored one is dropped. The agent's id stays in
    // _agenteDaSugestao and goes along with the next text sent.
    assincrono::soltar(descartarRascunhoDaIa(), u"[mensagens] rascunho da IA: "_s);
}

// A failure is told to the person and goes no further, so both callers can leave this running
// without waiting for it.
QCoro::Task<> CompositorConversaMensagens::descartarRascunhoDaIa() {
    if (!_sessao()) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    try {
        co_await _controle->descartarSugestao();
    } catch (...) {
        if (*vivo) _avisarErro(std::current_exception());
    }
}

// Fills the box above the field from top to bottom and then describes the field's own buttons to
// the compact composer. It expects a session and a box already emptied by _esvaziar, because it
// only adds.
void CompositorConversaMensagens::_montarCompositor() {
    const tema::Cores& c = tema::atual().cores();
    auto* acima = static_cast<QVBoxLayout*>(_acima->layout());
    const std::optional<ContaMensageiro> conta = _controle->conta();
    const std::shared_ptr<const Mensageiro> mensageiro =
        Mensageiros::de(registros_mensagens::canalDe(_contaDaTela));
    // This kind of inbox turns off files, audio, quick replies, AI suggestions and the mode
    // selector below, whatever the channel itself would allow.
    const bool chatwoot = conta && envio_chatwoot::caixaSiteChatwoot(*conta);
    const bool aceitaAnexo = !chatwoot && mensageiro->aceitaAnexos();
    const bool aceitaAudio = !chatwoot && mensageiro->aceitaAudio();
    const QString codigo = Idioma::codigo();
    AtendimentoDaConversa* painel = _painel();
    const bool atalhos = !chatwoot && painel && painel->temAtalhos();
    // Records what this draw showed, so the panel's change handler can tell whether the buttons
    // have to be built again.
    _painelTinhaAtalhos = atalhos;

    // Files waiting to go.
    if (!_anexos.isEmpty()) {
        auto* faixa = new QScrollArea;
        faixa->setObjectName(u"mensagens-previa-anexos"_s);
        faixa->setFixedHeight(92);
        faixa->setFrameShape(QFrame::NoFrame);
        faixa->setWidgetResizable(true);
        faixa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* dentro = new QWidget;
        auto* h = new QHBoxLayout(dentro);
        h->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < _anexos.size(); ++i) {
            const Anexo& a = _anexos[i];
            auto* chip = new QFrame(dentro);
            chip->setObjectName(u"mensagens-anexo-pendente"_s);
            chip->setStyleSheet(u"QFrame#mensagens-anexo-pendente{background:%1;border-radius:10px;}"_s.arg(
                tema::css(c.containerSecundario)));
            auto* ch = new QHBoxLayout(chip);
            ch->setContentsMargins(8, 6, 6, 6);
            QLabel* capa = nullptr;
            QImage img;
            // A type beginning with "image/" is not enough for a thumbnail: the bytes must decode
            // too. Otherwise the chip shows an icon, and the file can still be sent.
            if (a.mime.startsWith(u"image/") && img.loadFromData(a.bytes)) {
                capa = new QLabel(chip);
                capa->setFixedSize(48, 48);
                // Scaled to cover the square and then cropped from the top left: a picture of 200
                // by 100 becomes 96 by 48, and its left 48 columns are shown.
                capa->setPixmap(QPixmap::fromImage(
                    img.scaled(48, 48, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                        .copy(0, 0, 48, 48)));
            } else {
                capa = componentes::iconeFixo(a.mime.startsWith(u"image/") ? u"imagem"_s : u"arquivo"_s,
                                              c.naContainerSecundario, 48);
            }
            ch->addWidget(capa);
            auto* nome = componentes::textoSimples(QString(), 12.5, c.naContainerSecundario);
            nome->setObjectName(u"mensagens-anexo-nome"_s);
            nome->setText(nome->fontMetrics().elidedText(a.nome, Qt::ElideRight, 180));
            nome->setToolTip(componentes::dicaLiteral(a.nome));
            nome->setMaximumWidth(180);
            ch->addWidget(nome);
            // While a send is running the chips have no remove button, since the queue's first
            // file is the one on its way.
            if (!_enviando) {
                QToolButton* tirar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Remover"_s), chip);
                tirar->setObjectName(u"mensagens-anexo-remover"_s);
                tirar->setFixedSize(24, 24);
                // The index is valid because each removal redraws the row and gives the remaining
                // chips new indexes; the range test covers a click that arrives after the list has
                // shrunk.
                connect(tirar, &QToolButton::clicked, this, [this, i] {
                    if (i < _anexos.size()) _anexos.removeAt(i);
                    redesenhar();
                });
                ch->addWidget(tirar);
            }
            h->addWidget(chip);
        }
        h->addStretch(1);
        faixa->setWidget(dentro);
        acima->addWidget(faixa);
    }
    // The note banner.
    if (_modoNota) {
        auto* faixa = new QFrame;
        faixa->setObjectName(u"mensagens-modo-nota"_s);
        faixa->setStyleSheet(u"QFrame#mensagens-modo-nota{background:%1;border-radius:8px;}"_s.arg(
            tema::css(QColor(0xFFFFF3C4))));
        auto* h = new QHBoxLayout(faixa);
        h->setContentsMargins(14, 7, 14, 7);
        h->addWidget(componentes::iconeFixo(u"cadeado"_s, QColor(0xFF3D3200), 16), 0, Qt::AlignTop);
        h->addSpacing(8);
        auto* t = componentes::textoSimples(
            idioma::t(u"Nota interna: só a sua equipe vê. Não vai para o contato."_s), 12.5,
            QColor(0xFF3D3200));
        t->setObjectName(u"texto-da-faixa"_s);
        t->setWordWrap(true);
        h->addWidget(t, 1);
        acima->addWidget(faixa);
    }
    // The quoted message.
    if (_respondendo) {
        auto* caixa = new QFrame;
        caixa->setObjectName(u"mensagens-citando"_s);
        caixa->setStyleSheet(u"QFrame#mensagens-citando{background:%1;border-left:3px solid #25D366;"
                             "border-radius:10px;}"_s.arg(tema::css(c.containerSecundario)));
        auto* h = new QHBoxLayout(caixa);
        h->setContentsMargins(10, 6, 6, 6);
        auto* previa = componentes::textoSimples(QString(), 12.5, c.naContainerSecundario);
        previa->setObjectName(u"mensagens-citando-texto"_s);
        previa->setWordWrap(true);
        // Room for two lines of the quoted text; the rest is cut off by the height.
        previa->setMaximumHeight(previa->fontMetrics().lineSpacing() * 2 + 2);
        previa->setText(_respondendo->previa());
        h->addWidget(previa, 1);
        QToolButton* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Cancelar"_s), caixa);
        fechar->setObjectName(u"mensagens-citando-fechar"_s);
        fechar->setIconSize(QSize(18, 18));
        connect(fechar, &QToolButton::clicked, this, [this] {
            _respondendo.reset();
            redesenhar();
        });
        h->addWidget(fechar, 0, Qt::AlignTop);
        acima->addWidget(caixa);
    }
    // The AI attendant's draft, for the person to take or drop: never sent from here.
    if (_conversa && _conversa->sugestao_ia && _conversa->sugestao_ia->is_object() && !_modoNota)
        acima->addWidget(_montarRascunhoDaIa(*_conversa->sugestao_ia));
    // The AI's suggestions.
    if (!_sugestoes.isEmpty() && !_modoNota) {
        auto* linha = new QWidget;
        linha->setObjectName(u"mensagens-sugestoes"_s);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        for (const QString& s : std::as_const(_sugestoes)) {
            QPushButton* chip = componentes::botao(componentes::textoDeBotao(s));
            chip->setObjectName(u"mensagens-sugestao"_s);
            chip->setIcon(recursos::iconeDaInterface(u"brilhos"_s, c.primaria));
            // Follows the width within limits: a composer of 400 allows 290, one of 200 stops at
            // 130 and one of 1000 at 460.
            chip->setMaximumWidth(std::clamp(width() - 110, 130, 460));
            connect(chip, &QPushButton::clicked, this, [this, s] {
                // Choosing a suggestion replaces the field's text and sends nothing, so it can
                // still be edited.
                campo()->setPlainText(s);
                campo()->moveCursor(QTextCursor::End);
                focar();
            });
            h->addWidget(chip);
        }
        h->addStretch(1);
        acima->addWidget(linha);
    }
    // An empty box would still take the column's spacing, so it is hidden.
    _acima->setVisible(acima->count() > 0);

    const bool gravandoAgora = gravando();
    // Pasting and dropping stop during a send or a recording, along with the field.
    _entrada->definirHabilitado(!_enviando && !gravandoAgora);
    CompositorMensagensCompacto::Entradas e;
    e.idioma = codigo;
    e.habilitado = !_enviando;
    e.nota = _modoNota;
    e.temAnexos = !_anexos.isEmpty();
    // Whether a recording is running is asked at the moment of the press, so the same button
    // either ends and sends the voice note or sends what is written.
    e.aoEnviar = [this] {
        if (gravando())
            assincrono::soltar(alternarGravacao(), u"[mensagens] gravação: "_s);
        else
            assincrono::soltar(enviar(), u"[mensagens] enviar: "_s);
    };
    // A note carries text only, so the microphone is left unset in that mode, as it is for a
    // channel without audio.
    if (aceitaAudio && !_modoNota)
        e.aoGravar = [this] { assincrono::soltar(alternarGravacao(), u"[mensagens] gravação: "_s); };
    if (gravandoAgora) e.gravacao = _montarGravacao();
    e.aoMudar = [this](const QString&) { _digitou(); };
    e.aoEmoji = [this](QWidget*) { assincrono::soltar(abrirEmoji(), u"[mensagens] emoji: "_s); };
    // In note mode the place of the attach menu goes to the cancel button; quick replies,
    // suggestions and the mode selector are not offered either.
    if (_modoNota) {
        QToolButton* cancelar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Cancelar nota"_s));
        cancelar->setObjectName(u"mensagens-cancelar-nota"_s);
        connect(cancelar, &QToolButton::clicked, this, [this] {
            _modoNota = false;
            redesenhar();
        });
        e.inicio = cancelar;
    } else {
        QList<AcaoAnexoMensagens> acoes;
        // The generic binary type stands for an arbitrary file: a channel that refuses it gets no
        // document entry but can still offer photos and videos.
        if (aceitaAnexo && mensageiro->aceitaTipoAnexo(u"application/octet-stream"_s))
            acoes << AcaoAnexoMensagens{
                u"documento"_s, u"Documento"_s, u"documento"_s,
                [this] { assincrono::soltar(_selecionar({}, {}), u"[mensagens] anexar: "_s); }};
        if (aceitaAnexo)
            acoes << AcaoAnexoMensagens{
                u"fotos"_s, u"Fotos e vídeos"_s, u"imagem"_s, [this] {
                    assincrono::soltar(_selecionar(u"Fotos e vídeos"_s, {u"jpg"_s, u"jpeg"_s, u"png"_s,
                                                                         u"webp"_s, u"gif"_s, u"mp4"_s}),
                                       u"[mensagens] anexar: "_s);
                }};
        if (aceitaAudio)
            acoes << AcaoAnexoMensagens{
                u"audio"_s, u"Áudio"_s, u"microfone"_s, [this] {
                    assincrono::soltar(
                        _selecionar(u"Áudio"_s, {u"mp3"_s, u"m4a"_s, u"aac"_s, u"ogg"_s, u"wav"_s, u"amr"_s}),
                        u"[mensagens] anexar: "_s);
                }};
        // The attach button anchors the quick replies chosen from its own menu.
        auto ancora = std::make_shared<QPointer<QWidget>>();
        if (atalhos)
            acoes << AcaoAnexoMensagens{u"rapida"_s, u"Resposta rápida"_s, u"raio"_s,
                                        [this, ancora] {
                                            if (*ancora) _abrirRespostasRapidas(*ancora);
                                        },
                                        true};
        if (!chatwoot)
            acoes << AcaoAnexoMensagens{u"sugerir"_s, u"Sugerir resposta"_s, u"brilhos"_s, [this] {
                                            if (!_sugerindo)
                                                assincrono::soltar(_sugerir(), u"[mensagens] sugerir: "_s);
                                        }};
        auto* menu = new MenuAnexosMensagens(acoes, codigo, !_enviando && !gravandoAgora);
        *ancora = menu;
        e.inicio = menu;
        // With little room the quick replies remain reachable from the attach menu, which has its
        // own entry for them.
        if (atalhos && _largo) {
            QToolButton* rapida = componentes::botaoDeIcone(u"raio"_s, idioma::t(u"Resposta rápida"_s));
            rapida->setObjectName(u"mensagens-respostas-rapidas"_s);
            rapida->setIconSize(QSize(19, 19));
            rapida->setEnabled(!_enviando && !gravandoAgora);
            QPointer<QToolButton> botao(rapida);
            connect(rapida, &QToolButton::clicked, this, [this, botao] {
                if (botao) _abrirRespostasRapidas(botao);
            });
            e.extra = rapida;
        }
        if (!chatwoot) {
            ModoDoCompositorMensagens::Entradas m;
            m.modo = _controle->operacional().modoEfetivo.modo;
            m.idioma = codigo;
            // Choosing the automatic mode needs the right to administer the inbox; with no known
            // account it is refused.
            m.podeAutomatico = conta && conta->possoAdministrar();
            m.habilitado = _vista && !_vista->ocupado() && !_enviando && !gravandoAgora;
            m.aoEscolher = [this](const QString& modo) {
                assincrono::soltar(_aplicarModo(modo), u"[mensagens] modo: "_s);
            };
            e.seletorDeModo = new ModoDoCompositorMensagens(m);
        }
    }
    _compacto->definir(std::move(e));
}

// ---- typing and the draft ----

void CompositorConversaMensagens::_digitou() {
    // Runs on every edit of the field: it tells the controller about the typing and arranges for
    // the draft to be saved later.
    if (!_sessao()) return;
    const std::optional<ContaMensageiro> conta = _controle->conta();
    // Emptying the field reports that typing has ended. Writing a note reports nothing, as a note
    // is not addressed to the contact.
    if (conta && !_modoNota)
        _controle->digitando(!campo()->toPlainText().isEmpty(), u"digitando"_s,
                             _conversa ? _conversa->ultima_entrada_id : QString());
    // A note is for the team only: its text is never kept as the conversation's draft, which
    // would come back into the reply field of another window or after a reopen.
    if (_modoNota) {
        // A save scheduled before the note began must not fire while the note's text is in the
        // field.
        _timerRascunho->parar();
        return;
    }
    _timerRascunho->iniciar(kPausaDoRascunhoMs);
}

// If a save is in flight and two more are asked for, both just raise _salvarDeNovo. One further
// round then follows and reads the field at that time, so it stores the newest text and skips the
// one in between.
QCoro::Task<> CompositorConversaMensagens::salvarRascunho() {
    if (!_sessao()) co_return;
    // One save at a time, in order: a save asked meanwhile runs after the one in flight.
    if (_salvando) {
        _salvarDeNovo = true;
        co_return;
    }
    const std::shared_ptr<bool> vivo = _vivo;
    _salvando = true;
    // A failure is held until the loop ends, so that it does not cancel a round requested in the
    // meantime.
    std::exception_ptr falha;
    do {
        // Lowered before the wait: a request that arrives during the save raises it again and is
        // seen by the loop's condition.
        _salvarDeNovo = false;
        try {
            co_await _salvarUmaVez();
        } catch (...) {
            falha = std::current_exception();
        }
    } while (*vivo && _salvarDeNovo && _sessao());
    if (!*vivo) co_return;
    _salvando = false;
    // Thrown to the caller, which decides how to tell the person; a closed session has nobody left
    // to tell.
    if (falha && _sessao()) std::rethrow_exception(falha);
}

// Saves conditionally: the text goes together with the draft this editor believes is stored. If
// another window changed "oi" to "olá", the expected "oi" no longer matches and the conflict
// branch runs instead of overwriting it.
QCoro::Task<> CompositorConversaMensagens::_salvarUmaVez() {
    if (!_sessao() || _modoNota) co_return;
    const QString texto = campo()->toPlainText();
    if (texto == _rascunhoSalvo) co_return;
    // Copied before the wait, because a read that finishes meanwhile can change _rascunhoSalvo.
    const QString esperado = _rascunhoSalvo;
    const std::shared_ptr<bool> vivo = _vivo;
    try {
        const bool feito = co_await _controle->guardarRascunho(texto, esperado);
        if (!*vivo || !feito || !_sessao()) co_return;
        // The text that was sent becomes the agreed one, not what the field holds now; anything
        // typed during the save still differs and will be saved by the next round.
        _rascunhoSalvo = texto;
        if (_conversa) _conversa->rascunho = texto;
        _avisouConflito = false;
        _emConflito = false;
    } catch (const ConflitoRascunhoConversa&) {
        if (!*vivo || !_sessao()) co_return;
        // Left for definirConversa to resolve: after the next read it takes the stored draft as
        // the new expected text and schedules a save of this one.
        _emConflito = true;
        // One notice per conflict, since further saves can meet the same one; a save that works
        // arms it again.
        if (!_avisouConflito) {
            _avisouConflito = true;
            visual_mensagens::avisarMensagens(
                this, idioma::t(u"O rascunho mudou em outra janela. Seu texto continua neste editor."_s));
        }
    }
}

// ---- sending ----

QCoro::Task<> CompositorConversaMensagens::enviar() {
    if (!_sessao() || _enviando) co_return;
    // Waiting files go first and take the field's text as a caption, so the plain text path is
    // skipped. In note mode they stay in the queue and the note is sent alone.
    if (!_anexos.isEmpty() && !_modoNota) {
        co_await _enviarPendentes();
        co_return;
    }
    const QString texto = campo()->toPlainText().trimmed();
    const std::optional<ContaMensageiro> conta = _controle->conta();
    if (texto.isEmpty() || !conta) co_return;
    if (_modoNota) {
        co_await _enviarNota(texto);
        co_return;
    }
    const std::shared_ptr<bool> vivo = _vivo;
    const EstadoOperacionalConversa op = _controle->operacional();
    // Somebody else is answering, so the person is asked first. Nothing has been cleared yet, and
    // cancelling leaves the text and the quoted message in place.
    if (op.quemResponde) {
        const Json* nome = json::campo(*op.quemResponde, "nome");
        const QString quem = nome && nome->is_string() ? json::qs(*nome) : QString();
        const std::optional<QString> r = co_await _vista->perguntarSobCustodia(
            idioma::t(u"Alguém já está respondendo"_s),
            idioma::t(u"{nome} está respondendo esta conversa agora. Enviar mesmo assim?"_s)
                .replace(u"{nome}"_s, quem),
            {{u"cancelar"_s, idioma::t(u"Cancelar"_s)}, {u"enviar"_s, idioma::t(u"Enviar"_s)}});
        // A dismissed question gives an empty optional, which differs from "enviar" as well, so it
        // counts as a refusal.
        if (!*vivo || r != u"enviar"_s || !_sessao()) co_return;
    }
    // The question may have stayed open for a while, so the account is read again; if it is gone,
    // or its id or channel differs, the send stops with the text still in the field.
    const std::optional<ContaMensageiro> agora = _controle->conta();
    if (!agora || agora->id != conta->id || agora->canal() != conta->canal()) co_return;
    _enviando = true;
    _sugestoes.clear();
    {
        // The field empties before the network wait, without counting as typing; otherwise the
        // pause timer could store an empty draft for a message that may yet fail.
        QSignalBlocker bloqueio(campo());
        campo()->clear();
    }
    // The quoted message and the agent are read now, so a change made during the wait does not
    // alter what is being sent.
    const QString respondeA = _respondendo ? _respondendo->id : QString();
    const QString sugestao = _agenteDaSugestao;
    redesenhar();
    bool aceito = false;
    try {
        const EnvioDaConversa envio = co_await _controle->enviarTexto(texto, respondeA, sugestao);
        if (!*vivo) co_return;
        // A refusal that arrives as a normal answer is turned into an exception, so that it shares
        // the path below that restores the text.
        if (envio.mensagem && envio.mensagem->status == u"failed") {
            // The bridge refused it: nothing reached the customer, so the text comes back.
            throw ErroDeEstado(envio.mensagem->erro.isEmpty()
                                   ? envio_chatwoot_textos::textoEnvioSite(u"A mensagem não foi enviada."_s)
                                   : envio.mensagem->erro);
        }
        // From here on the message counts as delivered: an error in the steps that follow must not
        // bring the text back and invite a second send.
        aceito = true;
        _agenteDaSugestao.clear();
        if (_sessao()) {
            if (envio.falhaPersistenciaLocal) visual_mensagens::avisarMensagens(this, idioma::t(kNaoSalvou));
            _respondendo.reset();
            _controle->digitando(false);
            _enviando = false;
            redesenhar();
            // With the field now empty, this replaces the stored draft of the message that was
            // just sent.
            assincrono::soltar(salvarRascunho(), u"[mensagens] rascunho: "_s);
        }
    } catch (...) {
        if (!*vivo) co_return;
        const std::exception_ptr erro = std::current_exception();
        if (_sessao()) {
            const Desfecho d = desfechoDe(erro);
            // The text returns only when the message did not get through. For an accepted,
            // uncertain or already stored one it stays out of the field, so that pressing send
            // again does not repeat it.
            if (!aceito && d == Desfecho::outro) {
                QSignalBlocker bloqueio(campo());
                campo()->setPlainText(texto);
                campo()->moveCursor(QTextCursor::End);
            }
            // The quoted message and the suggesting agent belonged to this message, so they are
            // dropped when it was or may have been sent; otherwise they are kept for another try.
            if (d == Desfecho::aceito || d == Desfecho::incerto) {
                _agenteDaSugestao.clear();
                _respondendo.reset();
            }
            visual_mensagens::avisarMensagens(this, textoDoDesfecho(erro));
        }
    }
    // Releases the composer after a failure. After a success this was already done above, and
    // redesenhar finds an unchanged key.
    if (*vivo && _sessao()) {
        _enviando = false;
        redesenhar();
    }
}

// Unlike enviar, this keeps the text in the field until the answer comes, so a failure has nothing
// to restore. Note mode ends together with the clearing, and so stays on when the note has to be
// tried again.
QCoro::Task<> CompositorConversaMensagens::_enviarNota(QString texto) {
    if (!_sessao()) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    _enviando = true;
    redesenhar();
    try {
        const EnvioDaConversa envio = co_await _controle->enviarNota(texto, {});
        if (!*vivo) co_return;
        if (_sessao()) {
            if (envio.falhaPersistenciaLocal) visual_mensagens::avisarMensagens(this, idioma::t(kNaoSalvou));
            QSignalBlocker bloqueio(campo());
            campo()->clear();
            _modoNota = false;
        }
    } catch (...) {
        if (!*vivo) co_return;
        const std::exception_ptr erro = std::current_exception();
        if (_sessao()) {
            const Desfecho d = desfechoDe(erro);
            // The note was or may have been stored, so it is cleared just as after a success; the
            // notice tells the person which of the two it was.
            if (d == Desfecho::aceito || d == Desfecho::incerto) {
                QSignalBlocker bloqueio(campo());
                campo()->clear();
                _modoNota = false;
            }
            visual_mensagens::avisarMensagens(this, textoDoDesfecho(erro));
        }
    }
    if (*vivo && _sessao()) {
        _enviando = false;
        redesenhar();
    }
}

// Answers whether the file is dealt with and may leave the queue, which includes an uncertain
// outcome. The attachment is taken by value, because the queue it came from can change during the
// wait.
QCoro::Task<bool> CompositorConversaMensagens::_enviarArquivo(Anexo anexo) {
    if (!_sessao() || !_controle->conta()) co_return false;
    const std::shared_ptr<bool> vivo = _vivo;
    // The field's text becomes the caption and the field is cleared after the send, so when
    // several files go in a row only the first one carries it.
    const QString legenda = campo()->toPlainText().trimmed();
    _enviando = true;
    redesenhar();
    bool tratado = false;
    try {
        const EnvioDaConversa envio =
            co_await _controle->enviarAnexo(anexo.bytes, legenda, anexo.mime, anexo.nome, anexo.voz);
        if (!*vivo) co_return false;
        if (_sessao()) {
            if (envio.falhaPersistenciaLocal) visual_mensagens::avisarMensagens(this, idioma::t(kNaoSalvou));
            QSignalBlocker bloqueio(campo());
            campo()->clear();
        }
        // False if the session ended during the wait, which makes the caller stop and leave the
        // queue alone.
        tratado = _sessao();
    } catch (...) {
        if (!*vivo) co_return false;
        const std::exception_ptr erro = std::current_exception();
        if (_sessao()) {
            const Desfecho d = desfechoDe(erro);
            if (d == Desfecho::aceito || d == Desfecho::incerto) {
                QSignalBlocker bloqueio(campo());
                campo()->clear();
                tratado = true;
            }
            visual_mensagens::avisarMensagens(this, textoDoDesfecho(erro));
        }
    }
    if (*vivo && _sessao()) {
        _enviando = false;
        redesenhar();
    }
    co_return tratado;
}

// Sends the queue one file at a time and stops at the first that fails. Of three files with a
// failure on the second, the first is gone from the queue and the other two wait for the next
// press.
QCoro::Task<> CompositorConversaMensagens::_enviarPendentes() {
    const std::shared_ptr<bool> vivo = _vivo;
    bool algum = false;
    while (*vivo && _sessao() && !_anexos.isEmpty()) {
        const bool ok = co_await _enviarArquivo(_anexos.first());
        if (!*vivo || !ok || !_sessao()) break;
        algum = true;
        // Removed only after its send was settled, so a failed file keeps its place at the front.
        _anexos.removeFirst();
        redesenhar();
    }
    // The caption went with the first file: the stored draft must not keep it.
    if (algum && *vivo && _sessao()) assincrono::soltar(salvarRascunho(), u"[mensagens] rascunho: "_s);
}

// ---- files ----

QCoro::Task<> CompositorConversaMensagens::prepararArquivos(QList<ArquivoEscolhido> arquivos) {
    // Checks and loads files from the picker, from a paste or from a drop, and adds them to the
    // queue; it sends nothing. Each refused file gets its own notice and does not hold back the
    // ones after it.
    if (!_sessao() || _enviando) co_return;
    const std::optional<ContaMensageiro> conta = _controle->conta();
    const std::shared_ptr<const Mensageiro> mensageiro =
        Mensageiros::de(registros_mensagens::canalDe(_contaDaTela));
    const bool chatwoot = conta && envio_chatwoot::caixaSiteChatwoot(*conta);
    // A note cannot carry files, so that mode is refused here along with the channels that take
    // none.
    if (chatwoot || !mensageiro->aceitaAnexos() || _modoNota) {
        visual_mensagens::avisarMensagens(this, idioma::t(u"Este canal não permite anexos."_s));
        co_return;
    }
    const std::shared_ptr<bool> vivo = _vivo;
    const QString grande = idioma::t(u"O anexo passa de 16 MB, o limite da Meta."_s);
    for (const ArquivoEscolhido& arquivo : arquivos) {
        if (!*vivo || !_sessao()) co_return;
        // Pasted content has no path and is measured in memory. Measuring first refuses a large
        // file without reading it.
        const qint64 tamanho =
            arquivo.temCaminho() ? QFileInfo(arquivo.caminho).size() : arquivo.bytes.size();
        if (tamanho > kMaiorAnexo) {
            visual_mensagens::avisarMensagens(this, grande);
            continue;
        }
        const QString nome = arquivo.nome();
        // The type comes from the name alone; the content is not examined here.
        const QString mime = cm::mimeDoNome(nome);
        if (!mensageiro->aceitaTipoAnexo(mime)) {
            visual_mensagens::avisarMensagens(this, idioma::t(u"Este canal não permite anexos."_s));
            continue;
        }
        QByteArray bytes = arquivo.bytes;
        if (arquivo.temCaminho()) {
            // Read off the interface thread and within the cap: the file may have grown since
            // it was measured, or be no regular file at all.
            const QString caminho = arquivo.caminho;
            // The handlers only note the refusal. It is shown after the checks that follow,
            // because the composer may have gone while the file was being read.
            std::optional<QString> recusa;
            try {
                bytes = co_await QtConcurrent::run([caminho] {
                    return nucleo::lerArquivoEscolhido(caminho, CompositorConversaMensagens::kMaiorAnexo);
                });
            } catch (const nucleo::LeituraExcedida&) {
                recusa = grande;
            } catch (...) {
                recusa = mensagens_api::textoDoErroDeMensagens(std::current_exception());
            }
            if (!*vivo || !_sessao()) co_return;
            if (recusa) {
                visual_mensagens::avisarMensagens(this, *recusa);
                continue;
            }
        }
        _anexos << Anexo{bytes, mime, nome};
        // Drawn per file, so the ones already read appear while a slow one is still loading.
        redesenhar();
    }
    focar();
}

// Builds the picker's filter from the group and its extensions, such as "Áudio (*.mp3 *.m4a)". An
// empty group leaves the filter empty and lets any file be chosen.
QCoro::Task<> CompositorConversaMensagens::_selecionar(QString grupo, QStringList extensoes) {
    if (!_sessao() || _enviando) co_return;
    QString filtro;
    if (!grupo.isEmpty()) {
        QStringList padroes;
        for (const QString& e : extensoes)
            padroes << u"*."_s + e;
        filtro = idioma::t(grupo) + u" ("_s + padroes.join(u' ') + u")"_s;
    }
    const QStringList caminhos =
        QFileDialog::getOpenFileNames(this, idioma::t(u"Anexar"_s), QString(), filtro);
    if (!*_vivo || caminhos.isEmpty()) co_return;
    QList<ArquivoEscolhido> arquivos;
    for (const QString& c : caminhos)
        arquivos << ArquivoEscolhido::doCaminho(c);
    // The picker runs its own event loop, so a send may have started or the session ended while it
    // was open; prepararArquivos repeats those checks.
    co_await prepararArquivos(arquivos);
}

// ---- mode, suggestions, templates, emoji ----

QCoro::Task<> CompositorConversaMensagens::_aplicarModo(QString nome) {
    // A name that matches no known mode is ignored.
    const std::optional<ModoIaConversa> modo = controle_conversa::modoDe(nome);
    if (!modo || !_vista || !_sessao()) co_return;
    QPointer<ControleConversaMensagens> controle = _controle;
    QPointer<ConversaMensagensView> vista = _vista;
    QPointer<CompositorConversaMensagens> eu(this);
    // The action runs under the view's control and can outlast this composer, so it holds weak
    // pointers and does not capture this.
    co_await _vista->rodarAcao([controle, vista, eu, modo, nome]() -> QCoro::Task<> {
        if (!controle) co_return;
        // Read before the mode changes, because changing it may alter whether the conversation
        // still waits for a person.
        const bool precisava = controle->operacional().precisa.has_value();
        const std::optional<QString> aviso = co_await controle->definirModo(*modo);
        if (!vista || !vista->sessaoAtual()) co_return;
        // A conversation that was waiting for a person goes back to the AI when the new mode
        // involves it, but not if the mode change came back with a notice.
        if ((!aviso || aviso->trimmed().isEmpty()) && precisava &&
            (nome == u"sugerir" || nome == u"automatico")) {
            co_await controle->devolver();
            if (!vista || !vista->sessaoAtual()) co_return;
        }
        if (aviso && !aviso->trimmed().isEmpty() && eu) visual_mensagens::avisarMensagens(eu, *aviso);
    });
}

// Asks for reply suggestions and shows them as chips; _sugerindo keeps a second request from
// starting while one is waiting. On failure the earlier chips remain.
QCoro::Task<> CompositorConversaMensagens::_sugerir() {
    if (!_sessao() || _sugerindo) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    _sugerindo = true;
    try {
        const QStringList s = co_await _controle->sugerir();
        if (*vivo && _sessao()) _sugestoes = s;
    } catch (...) {
        if (*vivo) _avisarErro(std::current_exception());
    }
    if (!*vivo) co_return;
    // Released even if the session ended meanwhile, so the flag cannot stay raised on a composer
    // that is still alive.
    _sugerindo = false;
    redesenhar();
}

// Opens the template sheet and waits for it to close. The sheet does the sending itself and
// answers only whether something could not be stored locally; being dismissed gives no answer.
QCoro::Task<> CompositorConversaMensagens::escolherModelo() {
    if (!_sessao() || !_controle->conta() || !_vista) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    QPointer<ControleConversaMensagens> controle = _controle;
    QPointer<ConversaMensagensView> vista = _vista;
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        this,
        [controle, vista](largura::Painel& painel) -> QWidget* {
            QPointer<largura::Painel> p(&painel);
            auto* folha = new FolhaDeModelos(controle, [p](bool falhaLocal) {
                if (p) p->fechar(falhaLocal);
            });
            // While the view exists the sheet is placed under its custody, so that it does not
            // depend on the panel alone.
            return vista ? vista->sobCustodia(folha, true) : folha;
        },
        largura::OpcoesDoPainel{620, 680, true});
    if (!*vivo || !r || !_sessao()) co_return;
    if (r->toBool()) visual_mensagens::avisarMensagens(this, idioma::t(kNaoSalvou));
}

// Puts the emoji in place of the selection, or at the cursor when nothing is selected. With "ola"
// selected in "ola mundo" and an emoji of two UTF-16 units, the text becomes the emoji plus "
// mundo" and the cursor stands at 2.
void CompositorConversaMensagens::inserirEmoji(const QString& emoji) {
    QTextCursor cursor = campo()->textCursor();
    const QString texto = campo()->toPlainText();
    const int inicio = cursor.selectionStart();
    const int fim = cursor.selectionEnd();
    QString novo;
    int caret = 0;
    if (inicio >= 0 && fim >= inicio && fim <= texto.size()) {
        novo = texto.left(inicio) + emoji + texto.mid(fim);
        // The size counts UTF-16 units, the same unit as cursor positions, so the cursor does not
        // land inside a surrogate pair.
        caret = inicio + int(emoji.size());
    } else {
        novo = texto + emoji;
        caret = int(novo.size());
    }
    {
        // Signals stay blocked while the whole text is replaced; _digitou is called once below,
        // when text and cursor are both final.
        QSignalBlocker bloqueio(campo());
        campo()->setPlainText(novo);
    }
    // setPlainText moves the cursor to the start, so it has to be placed again.
    QTextCursor c(campo()->document());
    c.setPosition(caret);
    campo()->setTextCursor(c);
    _digitou();
    focar();
}

QCoro::Task<> CompositorConversaMensagens::abrirEmoji() {
    if (!_sessao() || !_vista) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    const QString base = _chaveDasPreferencias();
    if (_preferencias) {
        // Read again at every opening; a list that was never stored counts as empty.
        _emojisRecentes = _preferencias->lerLista(base + u".recentes"_s).value_or(QStringList());
        _emojisFavoritos = _preferencias->lerLista(base + u".favoritos"_s).value_or(QStringList());
    }
    QPointer<CompositorConversaMensagens> eu(this);
    QPointer<ConversaMensagensView> vista = _vista;
    // Copies for the panel's builder, so that it does not read the composer's lists directly.
    const QStringList recentes = _emojisRecentes;
    const QStringList favoritos = _emojisFavoritos;
    const QString codigo = Idioma::codigo();
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        this,
        [=](largura::Painel& painel) -> QWidget* {
            QPointer<largura::Painel> p(&painel);
            PainelEmojiMensagens::Entradas e;
            e.idioma = codigo;
            e.recentes = recentes;
            e.favoritos = favoritos;
            e.aoEscolher = [p](const QString& emoji) {
                if (p) p->fechar(emoji);
            };
            // Marking a favourite takes effect at once and leaves the panel open, unlike choosing
            // an emoji. It works on the composer's list, so it needs the composer alive and its
            // session current.
            e.aoFavoritar = [eu](const QString& emoji) {
                if (!eu || !eu->_sessao()) return;
                if (eu->_emojisFavoritos.contains(emoji))
                    eu->_emojisFavoritos.removeAll(emoji);
                else
                    eu->_emojisFavoritos << emoji;
                if (eu->_preferencias)
                    assincrono::soltar(
                        eu->_preferencias->gravar(eu->_chaveDasPreferencias() + u".favoritos"_s,
                                                  eu->_emojisFavoritos),
                        u"[mensagens] emoji: "_s);
            };
            auto* painelEmoji = new PainelEmojiMensagens(std::move(e));
            return vista ? vista->sobCustodia(painelEmoji, false) : painelEmoji;
        },
        largura::OpcoesDoPainel{372, 390, true});
    if (!*vivo || !r || !_sessao()) co_return;
    const QString emoji = r->toString();
    if (emoji.isEmpty()) co_return;
    // Removing before prepending moves a known emoji to the front without duplicating it: choosing
    // C from A, B, C gives C, A, B.
    _emojisRecentes.removeAll(emoji);
    _emojisRecentes.prepend(emoji);
    while (_emojisRecentes.size() > kMaximoDeRecentes)
        _emojisRecentes.removeLast();
    // The store holds the new list at once; its file follows on its own.
    if (_preferencias)
        assincrono::soltar(_preferencias->gravar(base + u".recentes"_s, _emojisRecentes),
                           u"[mensagens] emoji: "_s);
    inserirEmoji(emoji);
}

// ---- the draft at close ----

std::optional<std::pair<QString, QString>> CompositorConversaMensagens::rascunhoPorSalvar() const {
    // Nothing is offered for saving during a note, whose text is private to the team, or during a
    // send, when the field is already empty or its text is on the way.
    if (!_sessao() || _modoNota || _enviando) return std::nullopt;
    const QString texto = campo()->toPlainText();
    if (texto == _rascunhoSalvo) return std::nullopt;
    // The text together with the draft expected in the store, the same pair that a normal save
    // passes to guardarRascunho.
    return std::make_pair(texto, _rascunhoSalvo);
}

// ---- voice notes ----

QString CompositorConversaMensagens::_textoDaGravacao() const {
    // Held at zero so that a clock set back during the recording cannot produce a negative time.
    const qint64 s =
        _inicioGravacao ? std::max<qint64>(0, (relogio::agoraMs() - *_inicioGravacao) / 1000) : 0;
    // Minutes are written as they are and seconds with two digits: 5 seconds read 0:05 and 75 read
    // 1:15.
    return idioma::t(u"Gravando áudio"_s) + u' ' + QString::number(s / 60) + u':' +
           QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Builds the row shown while recording. It is made again on each full draw, and _tempoGravado then
// points to the new label for the timer to update.
QWidget* CompositorConversaMensagens::_montarGravacao() {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QFrame;
    linha->setObjectName(u"mensagens-gravacao"_s);
    linha->setStyleSheet(
        u"QFrame#mensagens-gravacao{background:%1;border:1px solid %2;border-radius:18px;}"_s.arg(
            tema::css(c.superficie), tema::css(c.contornoVariante)));
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(12, 4, 4, 4);
    auto* ponto = new QLabel(linha);
    ponto->setObjectName(u"mensagens-gravacao-ponto"_s);
    ponto->setFixedSize(14, 14);
    ponto->setStyleSheet(u"background:#E53935;border-radius:7px;"_s);
    h->addWidget(ponto);
    h->addSpacing(6);
    auto* tempo = componentes::textoSimples(_textoDaGravacao(), 13, c.naSuperficie);
    tempo->setObjectName(u"mensagens-gravacao-tempo"_s);
    // The label does not ask for the width of its text, so the row is not pushed wider in a narrow
    // composer or as the time grows.
    tempo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(tempo, 1);
    _tempoGravado = tempo;
    QToolButton* cancelar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Cancelar"_s), linha);
    cancelar->setObjectName(u"mensagens-gravacao-cancelar"_s);
    connect(cancelar, &QToolButton::clicked, this,
            [this] { assincrono::soltar(pararGravacao(false), u"[mensagens] gravação: "_s); });
    h->addWidget(cancelar);
    return linha;
}

// The same action starts a recording and, when one is running, ends and sends it.
QCoro::Task<> CompositorConversaMensagens::alternarGravacao() {
    if (gravando()) {
        co_await pararGravacao(true);
        co_return;
    }
    if (!_sessao() || _enviando || _iniciandoGravacao) co_return;
    _iniciandoGravacao = true;
    try {
        // The recorder is created on first use and kept for later recordings, until
        // abandonarGravacao gives it up.
        if (!_gravador)
            _gravador = _fabricaDeGravador
                            ? std::shared_ptr<GravadorDeAudio>(_fabricaDeGravador())
                            : std::shared_ptr<GravadorDeAudio>(gravador_de_audio::doMicrofone());
        if (!_gravador) throw ErroDeEstado(QString::fromUtf16(gravador_de_audio::kSemMicrofone));
        // The customer's voice waits in this user's own folder, never in the shared one.
        const QString pasta = QDir(pastas::execucaoPrivada()).filePath(u"mensagens-gravacoes"_s);
        pastas::criarPrivada(pasta);
        // The time in microseconds gives each recording its own file name.
        const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        const QString caminho = QDir(pasta).filePath(u"mensagem-"_s + QString::number(us) + u".m4a"_s);
        if (const std::optional<QString> erro = _gravador->comecar(caminho)) throw ErroDeEstado(*erro);
        // The path and the start time are set only after the recorder has started, so a refusal
        // leaves no trace of a recording that does not exist.
        _caminhoGravacao = caminho;
        _inicioGravacao = relogio::agoraMs();
        _iniciandoGravacao = false;
        redesenhar();
        if (_controle->conta())
            _controle->digitando(true, u"gravando"_s, _conversa ? _conversa->ultima_entrada_id : QString());
        _timerGravacao->iniciar(1'000);
    } catch (...) {
        _iniciandoGravacao = false;
        if (_sessao())
            visual_mensagens::avisarMensagens(this,
                                              idioma::t(u"Não consegui gravar o áudio neste aparelho."_s));
    }
}

// Ends the recording and, depending on the argument, deletes it or sends it. The file is read into
// memory and deleted before the send, so from then on the voice exists only in the bytes held
// here.
QCoro::Task<> CompositorConversaMensagens::pararGravacao(bool enviar) {
    if (!gravando() || !_sessao()) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    _timerGravacao->parar();
    if (_controle->conta()) _controle->digitando(false);
    // The recorder and path of this recording are copied, so that after the wait it is possible to
    // tell whether they are still the current ones.
    const std::shared_ptr<GravadorDeAudio> gravador = _gravador;
    const QString esperado = _caminhoGravacao;
    QString arquivo;
    bool falhou = false;
    try {
        arquivo = co_await gravador->parar();
    } catch (...) {
        falhou = true;
    }
    // Abandoned meanwhile (the session ended, the screen closed): that path deleted the file.
    if (!*vivo || _gravador != gravador || _caminhoGravacao != esperado) co_return;
    // Cleared before the redraw, which otherwise would show the recording row again.
    _inicioGravacao.reset();
    _caminhoGravacao.clear();
    // An empty answer, or a stop that failed, falls back to the path the recorder was given, so
    // the file can still be found and deleted.
    if (arquivo.isEmpty()) arquivo = esperado;
    redesenhar();
    if (arquivo != esperado) co_return;
    const auto apagar = [esperado] { QFile::remove(esperado); };
    if (!enviar || !_sessao()) {
        apagar();
        co_return;
    }
    if (falhou || !QFileInfo::exists(esperado)) {
        apagar();
        visual_mensagens::avisarMensagens(this, idioma::t(u"Não consegui gravar o áudio neste aparelho."_s));
        co_return;
    }
    QByteArray bytes;
    std::optional<QString> recusa;
    try {
        bytes = co_await QtConcurrent::run([esperado] {
            return nucleo::lerArquivoEscolhido(esperado, CompositorConversaMensagens::kMaiorAnexo);
        });
    } catch (const nucleo::LeituraExcedida&) {
        recusa = idioma::t(u"O anexo passa de 16 MB, o limite da Meta."_s);
    } catch (...) {
        recusa = idioma::t(u"Não consegui gravar o áudio neste aparelho."_s);
    }
    // Deleted before the checks that may return, so the recording does not remain on disk when the
    // read failed or the session ended.
    apagar();
    if (!*vivo || !_sessao()) co_return;
    if (recusa) {
        visual_mensagens::avisarMensagens(this, *recusa);
        co_return;
    }
    // A recording this small, such as one from a quick double press, is dropped without a notice.
    if (bytes.size() <= kMenorGravacao) co_return;
    const Anexo nota{bytes, u"audio/mp4"_s, u"audio.m4a"_s, true};
    const bool enviado = co_await _enviarArquivo(nota);
    // An uncertain outcome answers true as well, so the recording is not queued again when it may
    // already have arrived.
    if (!*vivo || enviado || !_sessao()) co_return;
    // Not sent: the voice note waits with the files, to go with the next send.
    _anexos << nota;
    redesenhar();
    visual_mensagens::avisarMensagens(
        this, idioma::t(u"O áudio não foi enviado. Ele ficou nos anexos para você tentar de novo."_s));
}

// Ends a recording without sending it. The destructor calls this, so it cannot wait: the fields
// are cleared at once, and a detached coroutine that owns the recorder and the path does the rest.
void CompositorConversaMensagens::abandonarGravacao() {
    if (_timerGravacao) _timerGravacao->parar();
    // Asked before the fields below are cleared, while the recording state is still intact.
    const bool estava = gravando();
    _inicioGravacao.reset();
    // Emptying the path and giving up the recorder also tells a pararGravacao that is still
    // waiting that its recording is no longer the current one.
    const QString caminho = std::exchange(_caminhoGravacao, QString());
    std::shared_ptr<GravadorDeAudio> gravador = std::move(_gravador);
    _gravador.reset();
    if (!gravador || !estava) return;
    // Recorder and path are parameters of the coroutine, which touches no member and can therefore
    // finish after the composer is gone.
    assincrono::soltar(
        [](std::shared_ptr<GravadorDeAudio> g, QString arquivo) -> QCoro::Task<> {
            try {
                co_await g->parar();
            } catch (...) {
            }
            // Deleted after the stop has finished, when the recorder is done with the file, and
            // also when the stop failed.
            if (!arquivo.isEmpty()) QFile::remove(arquivo);
        }(std::move(gravador), caminho),
        u"[mensagens] gravação: "_s);
}
