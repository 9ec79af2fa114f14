/*
 * Runs the three-step assistant that creates a team (name, logo and colour, invitations) and the
 * panel that afterwards shows the invitation link. The state lives in the assistant's members and
 * in three input fields that are made once; nearly every change goes through _redesenhar, which
 * throws the old content away and builds the current step again from that state. _criar then sends
 * the team first, the invitations next and the link last, because the later requests need the id
 * the first one returns. The result goes back through _aoTerminar, and abrirCriarEquipe turns it
 * into the closing value of the panel.
 */
#include "ui/equipe/criar_equipe.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/gestao_equipe.h"
#include "plataforma/recursos.h"
#include "sync/zu_sync.h"
#include "ui/base/animacao.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/fluxo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/equipe/controles_da_gestao.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/logo_da_equipe.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Asked for at each use and not kept, so a redraw after a theme change picks up the new colours.
const tema::Cores& cores() {
    return tema::atual().cores();
}

QLabel* titulo(const QString& t) {
    QLabel* l = componentes::textoSimples(t, 18, cores().naSuperficie, true);
    l->setWordWrap(true);
    return l;
}

QLabel* explicacao(const QString& t) {
    QLabel* l = componentes::rotulo(t, "secundario");
    l->setWordWrap(true);
    return l;
}

// The picture of the step being left, over the new one, fading out.
class PassoSaindo : public QWidget {
public:
    // The mouse passes through the picture, so the new step can already be used while the old one
    // fades above it.
    PassoSaindo(QPixmap foto, QWidget* pai) : QWidget(pai), _foto(std::move(foto)) {
        setObjectName(u"equipe-passo-saindo"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        definirOpacidade(1);
    }
    // The opacity is also set as a dynamic property, which makes it readable through a plain
    // QWidget, since this class is local to this file.
    void definirOpacidade(double o) {
        _opacidade = o;
        setProperty("opacidade", o);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(_opacidade);
        p.drawPixmap(0, 0, _foto);
    }

private:
    QPixmap _foto;
    double _opacidade = 1;
};

void limpar(QLayout* l) {
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        if (QLayout* sub = item->layout()) limpar(sub);
        delete item;
    }
}

} // namespace

namespace criar_equipe {

bool emailValido(const QString& texto) {
    static const QRegularExpression padrao(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    return padrao.match(texto.trimmed().toLower()).hasMatch();
}

// Joins only the parts that apply, with a space between them. Two invitations sent, no failure and
// a link give, in Portuguese, "Equipe criada. 2 convite(s) enviado(s). Link pronto para copiar."
QString avisoFinal(int enviados, const QStringList& falhas, bool link) {
    QStringList partes{idioma::t(u"Equipe criada."_s)};
    if (enviados > 0) partes << QString::number(enviados) << idioma::t(u"convite(s) enviado(s)."_s);
    if (!falhas.isEmpty()) partes << idioma::t(u"Não consegui convidar"_s) + u": "_s + falhas.join(u", "_s);
    if (link) partes << idioma::t(u"Link pronto para copiar."_s);
    return partes.join(u' ');
}

// Returns the id of the new team, or none when the assistant ended without creating one. A link
// panel closed without copying does not change the result, because the team exists by then.
QCoro::Task<std::optional<QString>> abrirCriarEquipe(QWidget* contexto, EquipeEstado& estado) {
    QPointer<QWidget> onde(contexto);
    EquipeEstado* e = &estado;
    // The panel closes with a single value, which is the id, so the link travels beside it in this
    // shared string.
    auto link = std::make_shared<QString>();
    std::function<QWidget*(largura::Painel&)> construir = [e, link](largura::Painel& painel) {
        QPointer<largura::Painel> p(&painel);
        return new CriarEquipeAssistente(*e, [p, link](std::optional<QString> id, QString feito) {
            if (!p) return;
            *link = feito;
            // Without an id the panel closes with an invalid QVariant, which the isValid test
            // after the wait turns into none.
            p->fechar(id ? QVariant(*id) : QVariant());
        });
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 560;
    opcoes.altura = 640;
    opcoes.dispensavel = false;
    auto abrindo = largura::abrirPainel(contexto, std::move(construir), opcoes);
    const std::optional<QVariant> r = co_await std::move(abrindo);
    if (!r || !r->isValid() || r->toString().isEmpty()) co_return std::nullopt;
    const QString id = r->toString();
    // The invitation link opens the team to whoever holds it: it is shown, and copied only
    // when the person asks.
    if (!link->isEmpty() && onde) {
        const QString l = *link;
        std::function<QWidget*(largura::Painel&)> mostrar = [l](largura::Painel& painel) {
            auto* caixa = new QWidget;
            caixa->setObjectName(u"equipe-link-criado"_s);
            auto* coluna = new QVBoxLayout(caixa);
            coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
            coluna->setSpacing(tema::espaco::m);
            coluna->addWidget(componentes::rotulo(idioma::t(u"Link de convite"_s), "tituloDeDialogo"));
            coluna->addWidget(explicacao(idioma::t(u"Vale 3 dias. Quem tiver o link entra na equipe."_s)));
            auto* campo = new QLineEdit(l);
            campo->setObjectName(u"equipe-link-texto"_s);
            campo->setReadOnly(true);
            coluna->addWidget(campo);
            auto* linha = new QHBoxLayout;
            linha->addStretch();
            QPointer<largura::Painel> p(&painel);
            auto* fechar = componentes::botao(idioma::t(u"Fechar"_s));
            fechar->setObjectName(u"fechar"_s);
            QObject::connect(fechar, &QPushButton::clicked, fechar, [p] {
                if (p) p->fechar();
            });
            auto* copiar = componentes::botao(idioma::t(u"Copiar link"_s), "preenchido");
            copiar->setObjectName(u"equipe-copiar-link"_s);
            QObject::connect(copiar, &QPushButton::clicked, copiar, [p, l] {
                // The link was captured by value, so the copy does not depend on the panel. The
                // notice goes on the panel's parent because the panel itself closes right after
                // it.
                QApplication::clipboard()->setText(l);
                if (p) {
                    AvisoNoTopo::avisarNoTopo(p->parentWidget(), idioma::t(u"Link copiado."_s));
                    p->fechar(QVariant(true));
                }
            });
            linha->addWidget(fechar);
            linha->addWidget(copiar);
            coluna->addLayout(linha);
            return caixa;
        };
        largura::OpcoesDoPainel o;
        o.largura = 480;
        o.altura = 260;
        auto mostrando = largura::abrirPainel(onde, std::move(mostrar), o);
        co_await std::move(mostrando);
    }
    co_return id;
}

} // namespace criar_equipe

// The three fields are made here once and moved from step to step, so the text typed in them
// survives the redraws. They start without a parent; the _redesenhar call below gives them one.
CriarEquipeAssistente::CriarEquipeAssistente(EquipeEstado& estado,
                                             std::function<void(std::optional<QString>, QString)> aoTerminar,
                                             QWidget* pai)
    : QWidget(pai), _estado(estado), _aoTerminar(std::move(aoTerminar)) {
    setObjectName(u"equipe-assistente"_s);
    _raiz = new QVBoxLayout(this);
    _raiz->setContentsMargins(0, 0, 0, 0);
    _nome = new QLineEdit;
    _nome->setObjectName(u"equipe-nome-da-equipe"_s);
    _nome->setPlaceholderText(idioma::t(u"Ex.: Loja Centro, Time de vendas"_s));
    // The same 60 is written out in the counter, here and in _passoNome, so the three change
    // together.
    _nome->setMaxLength(60);
    _descricao = new QPlainTextEdit;
    _descricao->setObjectName(u"equipe-descricao-da-equipe"_s);
    _descricao->setPlaceholderText(idioma::t(u"Do que a equipe cuida"_s));
    _descricao->setTabChangesFocus(true);
    _email = new QLineEdit;
    _email->setObjectName(u"equipe-email-convite"_s);
    _email->setPlaceholderText(u"nome@empresa.com"_s);
    QPointer<CriarEquipeAssistente> eu(this);
    // Typing the name only enables the main button and counts: the field keeps its place.
    connect(_nome, &QLineEdit::textChanged, this, [this] {
        // Both widgets are new after each redraw, so they are looked up by name and not kept. The
        // last step has no button of this name, and only the first step has the counter, hence the
        // null checks.
        if (auto* b = findChild<QPushButton*>(u"equipe-proximo"_s)) b->setEnabled(_nomeOk() && !_criando);
        if (auto* c = findChild<QLabel*>(u"equipe-contador-nome"_s))
            c->setText(QString::number(_nome->text().size()) + u"/60"_s);
    });
    connect(_nome, &QLineEdit::returnPressed, this, [this] {
        if (_passo == 0 && _nomeOk()) irPara(1);
    });
    connect(_descricao, &QPlainTextEdit::textChanged, this, [this] {
        // At most 300 characters.
        const QString t = _descricao->toPlainText();
        if (t.size() > 300) {
            // Without the blocker, setPlainText would call this handler again from inside itself.
            // It also sends the cursor back to the start, so the cursor is moved to the end:
            // typing a 301st character at the end drops it and leaves the cursor after the 300th.
            const QSignalBlocker calado(_descricao);
            _descricao->setPlainText(t.left(300));
            _descricao->moveCursor(QTextCursor::End);
        }
    });
    connect(_email, &QLineEdit::returnPressed, this, [this] { _adicionarEmail(); });
    _troca = new AnimacaoNoRelogio(kTrocaMs, QEasingCurve::InOutQuad, this);
    connect(_troca, &AnimacaoNoRelogio::passo, this, [this](double v) {
        // The cast holds because _redesenhar is the one place that fills _saindo, always with a
        // PassoSaindo. A picture already gone gives null and the tick is skipped.
        if (auto* s = static_cast<PassoSaindo*>(_saindo.data())) s->definirOpacidade(1 - v);
    });
    connect(_troca, &AnimacaoNoRelogio::terminou, this, [this] {
        if (_saindo) componentes::tirarDaTela(_saindo);
        _saindo = nullptr;
    });
    // The titles and the stations carry the colours of the theme they were drawn in.
    gestao_equipe_tela::redesenharNoTema(this, [this] { _redesenhar(); });
    _redesenhar();
    // The assistant is not inside its panel yet during construction, so the focus waits for the
    // next turn of the event loop.
    QTimer::singleShot(0, _nome, [n = QPointer<QLineEdit>(_nome)] {
        if (n) n->setFocus();
    });
}

// At least two characters once the outer spaces are cut: "TI" passes, " A " does not. Both the
// main button and Enter in the name field depend on this.
bool CriarEquipeAssistente::_nomeOk() const {
    return _nome->text().trimmed().size() >= 2;
}

// The preview and the colour picker get the same seed, so they agree with each other. A name of
// only spaces counts as no name and gives the fixed word.
QString CriarEquipeAssistente::_semente() const {
    const QString t = _nome->text();
    return t.trimmed().isEmpty() ? u"equipe"_s : t;
}

// Steps outside 0 to 2 stop at the nearest end. The name is not checked here: callers that go
// forward do it, through Enter's own test or the disabled button. The error is cleared because it
// belongs to the step being left.
void CriarEquipeAssistente::irPara(int passo) {
    _erro.clear();
    _passo = std::clamp(passo, 0, 2);
    _redesenhar();
}

void CriarEquipeAssistente::_adicionarEmail() {
    const QString e = _email->text().trimmed().toLower();
    if (criar_equipe::emailValido(e)) {
        _erro.clear();
        if (!_convidados.contains(e)) _convidados << e;
        _email->clear();
    } else {
        _erro = idioma::t(u"Informe um e-mail válido."_s);
    }
    _redesenhar();
}

QCoro::Task<> CriarEquipeAssistente::_escolherLogo() {
    QPointer<CriarEquipeAssistente> eu(this);
    auto escolhendo = logo_da_equipe::escolherLogoDaEquipe(this);
    const std::optional<QByteArray> png = co_await std::move(escolhendo);
    // Leaving the picker without an image keeps the logo there was.
    if (!png || !eu) co_return;
    _logo = *png;
    _redesenhar();
}

// Only the creation of the team can fail as a whole and give the assistant back for another try.
// After it, failures are collected or dropped, because a second run would create a second team.
QCoro::Task<> CriarEquipeAssistente::_criar() {
    QPointer<CriarEquipeAssistente> eu(this);
    if (_criando) co_return;
    // An address typed but not yet added is still meant to be invited, so it joins the list first.
    // If it is invalid, creation stops here with the error on screen and nothing has been sent.
    if (!_email->text().trimmed().isEmpty()) {
        _adicionarEmail();
        if (!_erro.isEmpty()) co_return;
    }
    _criando = true;
    _erro.clear();
    _redesenhar();
    Json corpo{{"nome", json::js(_nome->text().trimmed())}};
    const QString descricao = _descricao->toPlainText().trimmed();
    if (!descricao.isEmpty()) corpo["descricao"] = json::js(descricao);
    if (!_cor.isEmpty()) corpo["cor"] = json::js(_cor);
    if (_logo) corpo["foto"] = logo_da_equipe::logoParaEnviar(*_logo);
    // Copied before the first wait, since the assistant may be destroyed during any of the
    // requests. From there on the code works on locals and touches members only after checking
    // `eu`.
    const QStringList convidados = _convidados;
    const bool comLink = _comLink;
    EquipeEstado* estado = &_estado;
    QString id;
    try {
        auto criando = EquipeApi::pedir("POST", QString(), corpo);
        const Json r = co_await std::move(criando);
        id = gestao_equipe::textoDe(r, "id");
    } catch (const std::exception& e) {
        if (eu) {
            _erro = equipe_page::textoDoErroDaEquipe(e);
            // Cleared before the redraw, which reads it to enable the buttons again and take the
            // spinner away.
            _criando = false;
            _redesenhar();
        }
        co_return;
    }
    // The team exists from here: a second press would make another one.
    const QString base = u"/"_s + ZuSync::segmento(id);
    QStringList falhas;
    // One request at a time, and a failure only puts the address on the list for the final notice,
    // so one refused address does not keep the others from being invited.
    for (const QString& email : convidados) {
        try {
            auto convidando =
                EquipeApi::pedir("POST", base + u"/convites"_s, Json{{"email", json::js(email)}});
            co_await std::move(convidando);
        } catch (const std::exception&) {
            falhas << email;
        }
    }
    QString link;
    if (comLink) {
        try {
            auto fazendo =
                EquipeApi::pedir("POST", base + u"/convites"_s, Json{{"link", true}, {"horas", 72}});
            const Json r = co_await std::move(fazendo);
            link = gestao_equipe::textoDe(r, "link");
        } catch (const std::exception&) {
        }
    }
    // An error in the reload also skips the choice. It is dropped because the team is already
    // created and the assistant still has to finish.
    try {
        auto recarregando = estado->carregar();
        co_await std::move(recarregando);
        auto escolhendo = estado->escolher(id);
        co_await std::move(escolhendo);
    } catch (const std::exception&) {
    }
    if (!eu) co_return;
    _criando = false;
    AvisoNoTopo::avisarNoTopo(
        this, criar_equipe::avisoFinal(int(convidados.size() - falhas.size()), falhas, !link.isEmpty()));
    if (_aoTerminar) _aoTerminar(id, link);
}

// Draws the three stations and the two lines between them. `passoAnterior` is the step drawn last,
// negative on the first build, and serves only to decide which station changes colour gradually.
QWidget* CriarEquipeAssistente::_indicador(int passoAnterior) {
    auto* caixa = new QWidget;
    caixa->setObjectName(u"equipe-indicador"_s);
    auto* h = new QHBoxLayout(caixa);
    h->setContentsMargins(tema::espaco::gg, 0, tema::espaco::gg, 0);
    h->setSpacing(tema::espaco::p);
    const QString rotulos[] = {idioma::t(u"Nome"_s), idioma::t(u"Logo e cor"_s), idioma::t(u"Convidar"_s)};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto* linha = new QFrame;
            linha->setFixedHeight(2);
            linha->setStyleSheet(
                u"background: %1;"_s.arg(_passo >= i ? cores().primaria.name() : cores().contorno.name()));
            h->addWidget(linha, 1, Qt::AlignTop);
            h->setAlignment(linha, Qt::AlignTop);
            linha->setContentsMargins(0, 13, 0, 0);
        }
        auto* estacao = new QWidget;
        estacao->setObjectName(u"equipe-passo-"_s + QString::number(i));
        auto* v = new QVBoxLayout(estacao);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto* circulo = new QLabel;
        circulo->setFixedSize(28, 28);
        circulo->setAlignment(Qt::AlignCenter);
        const bool feito = _passo > i, atual = _passo == i;
        const QColor fundo = _passo >= i ? cores().primaria : cores().containerMaisAlto;
        const QString texto =
            atual || feito ? cores().naPrimaria.name() : cores().naSuperficieVariante.name();
        // Only the background is animated; the text takes its final colour at once.
        const auto pintar = [circulo, texto](const QColor& cor) {
            circulo->setStyleSheet(u"background: %1; border-radius: 14px; color: %2; font-weight: 700;"_s.arg(
                cor.name(), texto));
        };
        // The final colour goes on first, so a station that does not animate is already right.
        pintar(fundo);
        // The station that changed colour with this step goes there in 200 ms.
        const bool antesCheia = passoAnterior >= i;
        // A station is filled when the step has reached it. Going from step 0 to 1, station 1 was
        // empty and is now filled, so it alone animates. A redraw within the same step compares
        // equal everywhere and animates nothing.
        if (passoAnterior >= 0 && antesCheia != (_passo >= i)) {
            const QColor de = antesCheia ? cores().primaria : cores().containerMaisAlto;
            auto* anima = new AnimacaoNoRelogio(kCorDaEstacaoMs, QEasingCurve::Linear, circulo);
            // The circle is the context of the connection, so the ticks stop if a redraw destroys
            // it halfway. Each channel moves in a straight line from the old colour to the new: at
            // 0.5 it is halfway between them.
            connect(anima, &AnimacaoNoRelogio::passo, circulo, [pintar, de, fundo](double v) {
                pintar(QColor::fromRgbF(de.redF() + (fundo.redF() - de.redF()) * v,
                                        de.greenF() + (fundo.greenF() - de.greenF()) * v,
                                        de.blueF() + (fundo.blueF() - de.blueF()) * v));
            });
            connect(anima, &AnimacaoNoRelogio::terminou, anima, [anima, pintar, fundo] {
                pintar(fundo);
                anima->deleteLater();
            });
            anima->iniciar();
        }
        if (feito)
            circulo->setPixmap(recursos::iconeDaInterface(u"check"_s, cores().naPrimaria).pixmap(16, 16));
        else
            circulo->setText(QString::number(i + 1));
        v->addWidget(circulo, 0, Qt::AlignHCenter);
        QLabel* r = componentes::textoSimples(
            rotulos[i], 11.5, atual ? cores().naSuperficie : cores().naSuperficieVariante, atual);
        v->addWidget(r, 0, Qt::AlignHCenter);
        h->addWidget(estacao);
    }
    return caixa;
}

QWidget* CriarEquipeAssistente::_passoNome() {
    auto* caixa = new QWidget;
    auto* v = new QVBoxLayout(caixa);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::m);
    v->addWidget(titulo(idioma::t(u"Como a equipe se chama?"_s)));
    v->addWidget(explicacao(idioma::t(u"Aparece para quem você convidar. Dá para mudar depois."_s)));
    v->addWidget(componentes::rotulo(idioma::t(u"Nome da equipe"_s), "legenda"));
    // The lasting field is lent to this step; the next redraw takes it back before the step is
    // thrown away.
    _nome->setParent(caixa);
    v->addWidget(_nome);
    QLabel* contador = componentes::rotulo(QString::number(_nome->text().size()) + u"/60"_s, "legenda");
    contador->setObjectName(u"equipe-contador-nome"_s);
    contador->setAlignment(Qt::AlignRight);
    v->addWidget(contador);
    v->addWidget(componentes::rotulo(idioma::t(u"Descrição (opcional)"_s), "legenda"));
    _descricao->setParent(caixa);
    const int linha = _descricao->fontMetrics().lineSpacing();
    // Room for three lines plus 16 pixels: with a line spacing of 17 that is 67. Longer text
    // scrolls inside the field.
    _descricao->setFixedHeight(3 * linha + 16);
    v->addWidget(_descricao);
    v->addStretch();
    return caixa;
}

QWidget* CriarEquipeAssistente::_passoLogo() {
    auto* caixa = new QWidget;
    auto* v = new QVBoxLayout(caixa);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::m);
    v->addWidget(titulo(idioma::t(u"Logo e cor da equipe"_s)));
    v->addWidget(explicacao(idioma::t(u"Sem logo, a equipe usa a inicial do nome na cor escolhida."_s)));
    auto* previa = new LogoDaEquipe({_semente(), _nome->text(), {}, _cor, _logo.value_or(QByteArray()), 96});
    previa->setObjectName(u"equipe-previa-logo"_s);
    v->addWidget(previa, 0, Qt::AlignHCenter);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    QPointer<CriarEquipeAssistente> eu(this);
    auto* enviar =
        componentes::botao(_logo ? idioma::t(u"Trocar logo"_s) : idioma::t(u"Enviar logo"_s), "contorno");
    enviar->setObjectName(u"equipe-enviar-logo"_s);
    enviar->setIcon(recursos::iconeDaInterface(u"imagem"_s, cores().primaria));
    connect(enviar, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->_escolherLogo(), u"[equipe] logo: "_s);
    });
    botoes->addWidget(enviar);
    if (_logo) {
        auto* tirar = componentes::botao(idioma::t(u"Tirar logo"_s), "texto");
        tirar->setObjectName(u"equipe-tirar-logo"_s);
        connect(tirar, &QPushButton::clicked, this, [this] {
            _logo.reset();
            _redesenhar();
        });
        botoes->addWidget(tirar);
    }
    botoes->addStretch();
    v->addLayout(botoes);
    v->addWidget(componentes::rotulo(idioma::t(u"Cor"_s), "legenda"));
    // An empty _cor means no colour was picked, and _criar then leaves the colour out of the
    // request. Each pick redraws the step, so the preview follows it.
    v->addWidget(new SeletorDeCorDaEquipe(_cor, _semente(), [eu](QString c) {
        if (!eu) return;
        eu->_cor = c;
        eu->_redesenhar();
    }));
    v->addStretch();
    return caixa;
}

QWidget* CriarEquipeAssistente::_passoConvidar() {
    auto* caixa = new QWidget;
    auto* v = new QVBoxLayout(caixa);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::m);
    v->addWidget(titulo(idioma::t(u"Quem entra na equipe?"_s)));
    v->addWidget(explicacao(idioma::t(
        u"Cada pessoa recebe um convite por e-mail e entra com a conta dela. Pode pular e convidar depois."_s)));
    auto* linha = new QHBoxLayout;
    _email->setParent(caixa);
    linha->addWidget(_email, 1);
    auto* adicionar = componentes::botao(idioma::t(u"Adicionar"_s), "tonal");
    adicionar->setObjectName(u"equipe-adicionar-email"_s);
    adicionar->setIcon(recursos::iconeDaInterface(u"adicionar"_s, cores().primaria));
    connect(adicionar, &QPushButton::clicked, this, [this] { _adicionarEmail(); });
    linha->addWidget(adicionar);
    v->addLayout(linha);
    auto* chips = new QWidget;
    chips->setObjectName(u"equipe-convidados"_s);
    auto* fluxo = new LayoutDeFluxo(6, 6, Qt::AlignLeft, chips);
    fluxo->setContentsMargins(0, 0, 0, 0);
    for (const QString& e : _convidados) {
        auto* chip = new QWidget;
        chip->setObjectName(u"equipe-convidado"_s);
        chip->setProperty("email", e);
        // The rule names the chip, so the background and the round corners do not spread to the
        // icon, the label and the button inside it.
        chip->setStyleSheet(u"#equipe-convidado { background: %1; border-radius: 8px; }"_s.arg(
            cores().containerMaisAlto.name()));
        auto* ch = new QHBoxLayout(chip);
        ch->setContentsMargins(8, 3, 3, 3);
        ch->setSpacing(4);
        ch->addWidget(componentes::iconeFixo(u"email"_s, cores().naSuperficieVariante, 14));
        ch->addWidget(componentes::textoSimples(e, 13, cores().naSuperficie));
        auto* tirar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Tirar"_s));
        tirar->setObjectName(u"equipe-tirar-convidado"_s);
        tirar->setFixedSize(22, 22);
        // The address is captured by value, because the loop's reference does not last until the
        // click and the list it points into changes here.
        connect(tirar, &QToolButton::clicked, this, [this, e] {
            _convidados.removeAll(e);
            _redesenhar();
        });
        ch->addWidget(tirar);
        fluxo->addWidget(chip);
    }
    v->addWidget(chips);
    auto* link = new QHBoxLayout;
    auto* textos = new QVBoxLayout;
    textos->addWidget(componentes::textoSimples(idioma::t(u"Gerar também um link de convite"_s), 14,
                                                cores().naSuperficie, true));
    textos->addWidget(componentes::rotulo(
        idioma::t(u"Vale 3 dias. Fica pronto para você copiar e mandar por onde quiser."_s), "legenda"));
    link->addLayout(textos, 1);
    auto* chave = new Interruptor;
    chave->setObjectName(u"equipe-gerar-link"_s);
    // Set before the signal is connected. The other way round, rebuilding with the link on would
    // emit toggled, which asks for another redraw, and so on without end.
    chave->setChecked(_comLink);
    connect(chave, &QAbstractButton::toggled, this, [this](bool ligado) {
        _comLink = ligado;
        // The redraw replaces the switch that is still sending this signal, so it waits for the
        // next turn of the event loop. It is needed because the "Pode convidar depois" text
        // depends on _comLink.
        QTimer::singleShot(0, this, [this] { _redesenhar(); });
    });
    link->addWidget(chave, 0, Qt::AlignTop);
    v->addLayout(link);
    v->addStretch();
    return caixa;
}

// Rebuilds everything shown from the members. The order matters: picture of the old step, fields
// out, old content out, new content in, picture on top.
void CriarEquipeAssistente::_redesenhar() {
    // Leaving a step: its picture, taken before anything moves, fades out over the new one.
    QPixmap antes;
    QRect ondeEstava;
    // No picture is taken on the first build, while hidden, or when the step stays the same, so
    // adding an address or picking a colour redraws without a fade.
    if (_rolagem && _rolagem->isVisible() && _passoDesenhado >= 0 && _passoDesenhado != _passo) {
        antes = _rolagem->grab();
        ondeEstava = QRect(_rolagem->mapTo(this, QPoint(0, 0)), _rolagem->size());
    }
    // Saved before it is overwritten, because the indicator compares the old step with the new
    // one.
    const int passoAnterior = _passoDesenhado;
    _passoDesenhado = _passo;
    // The fields outlive every rebuild: they are taken out before the old content goes.
    for (QWidget* campo :
         {static_cast<QWidget*>(_nome), static_cast<QWidget*>(_descricao), static_cast<QWidget*>(_email)}) {
        campo->hide();
        campo->setParent(this);
    }
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    _conteudo = new QWidget;
    auto* coluna = new QVBoxLayout(_conteudo);
    coluna->setContentsMargins(0, tema::espaco::g, 0, 0);
    coluna->setSpacing(tema::espaco::m);

    auto* cabeca = new QHBoxLayout;
    cabeca->setContentsMargins(tema::espaco::gg, 0, tema::espaco::g, 0);
    cabeca->addWidget(componentes::iconeFixo(u"grupos"_s, cores().primaria, 24));
    cabeca->addWidget(componentes::textoSimples(idioma::t(u"Nova equipe"_s), 18, cores().naSuperficie, true),
                      1);
    auto* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"equipe-fechar-assistente"_s);
    // While the requests run the assistant cannot be closed from here, so _criar remains the one
    // to report the result.
    fechar->setEnabled(!_criando);
    connect(fechar, &QToolButton::clicked, this, [this] {
        if (_aoTerminar) _aoTerminar(std::nullopt, {});
    });
    cabeca->addWidget(fechar);
    coluna->addLayout(cabeca);
    coluna->addWidget(_indicador(passoAnterior));

    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    QWidget* passo = _passo == 0 ? _passoNome() : _passo == 1 ? _passoLogo() : _passoConvidar();
    passo->setContentsMargins(tema::espaco::gg, tema::espaco::p, tema::espaco::gg, 0);
    rolagem->setWidget(passo);
    // On the dialog's own surface, like the header and the buttons.
    rolagem->viewport()->setAutoFillBackground(false);
    // This has to come after setWidget, which turns the background filling of its widget on.
    passo->setAutoFillBackground(false);
    coluna->addWidget(rolagem, 1);
    _rolagem = rolagem;
    for (QWidget* campo :
         {static_cast<QWidget*>(_nome), static_cast<QWidget*>(_descricao), static_cast<QWidget*>(_email)})
        if (campo->parentWidget() != this) campo->show();

    if (!_erro.isEmpty()) {
        QLabel* erro = componentes::textoSimples(_erro, 13, cores().erro);
        erro->setObjectName(u"equipe-assistente-erro"_s);
        erro->setWordWrap(true);
        erro->setContentsMargins(tema::espaco::gg, 0, tema::espaco::gg, 0);
        coluna->addWidget(erro);
    }
    coluna->addWidget(componentes::divisor());
    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(tema::espaco::gg, 0, tema::espaco::gg, tema::espaco::g);
    if (_passo > 0) {
        auto* voltar = componentes::botao(idioma::t(u"Voltar"_s), "texto");
        voltar->setObjectName(u"equipe-voltar"_s);
        voltar->setEnabled(!_criando);
        connect(voltar, &QPushButton::clicked, this, [this] { irPara(_passo - 1); });
        botoes->addWidget(voltar);
    }
    botoes->addStretch();
    if (_passo == 2 && _convidados.isEmpty() && !_comLink) {
        QLabel* depois = componentes::rotulo(idioma::t(u"Pode convidar depois"_s), "legenda");
        depois->setObjectName(u"equipe-convidar-depois"_s);
        botoes->addWidget(depois);
        botoes->addSpacing(tema::espaco::m);
    }
    // During creation the label is empty, as the spinner takes its place in a layout inside the
    // button. The minimum width set below keeps the button from shrinking around it.
    QPushButton* principal = componentes::botao(
        _criando ? QString() : (_passo < 2 ? idioma::t(u"Próximo"_s) : idioma::t(u"Criar equipe"_s)),
        "preenchido");
    // The name is more than a label: the handler of the name field finds the button by
    // "equipe-proximo".
    principal->setObjectName(_passo < 2 ? u"equipe-proximo"_s : u"equipe-criar"_s);
    principal->setEnabled(_nomeOk() && !_criando);
    if (_criando) {
        auto* gira = componentes::girador(16, 2, cores().naPrimaria);
        auto* dentro = new QHBoxLayout(principal);
        dentro->setContentsMargins(0, 0, 0, 0);
        dentro->addWidget(gira, 0, Qt::AlignCenter);
        principal->setMinimumWidth(110);
    }
    QPointer<CriarEquipeAssistente> eu(this);
    connect(principal, &QPushButton::clicked, this, [eu] {
        if (!eu) return;
        // The step is read at the moment of the click, and the last one starts the creation.
        if (eu->_passo < 2)
            eu->irPara(eu->_passo + 1);
        else
            assincrono::soltar(eu->_criar(), u"[equipe] criar: "_s);
    });
    botoes->addWidget(principal);
    coluna->addLayout(botoes);
    _raiz->addWidget(_conteudo);
    _conteudo->show();
    if (!antes.isNull()) {
        // A quick second change of step can arrive while the first fade still runs. The fade is
        // stopped and its picture removed first, so there is at most one picture above the
        // content.
        _troca->parar();
        if (_saindo) componentes::tirarDaTela(_saindo);
        auto* saindo = new PassoSaindo(antes, this);
        saindo->setGeometry(ondeEstava);
        saindo->show();
        saindo->raise();
        _saindo = saindo;
        _troca->iniciar();
    }
    // Moving the fields hides them, which costs them the focus, so it is given back here. The
    // first build is not visible yet and is left to the timer in the constructor.
    if (_passo == 0 && !_nome->hasFocus() && isVisible()) _nome->setFocus();
    // Given on every redraw of this step, so several addresses can be typed one after the other
    // with Enter.
    if (_passo == 2 && isVisible()) _email->setFocus();
}
