/*
 * Builds a button whose pop-up collects a few texts and passes them to an asynchronous action. The
 * path runs from alternar, which builds the pop-up, to continuar, which reads the fields, then
 * through the optional check, and ends in _enviar, which closes the pop-up and runs the action.
 * The pop-up is rebuilt at each opening, so only the prefilled values and a one-time draft carry
 * text from one opening to the next. Two flags keep a second check or submission from starting
 * while one is running, and the coroutines test that the form still exists after each wait.
 */
#include "ui/tarefas/formulario_paralelo.h"

#include "core/base/assincrono.h"
#include "core/git/git_paralelo.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString mensagemGitParalelo(const std::exception_ptr& falha) {
    QString texto;
    try {
        if (falha) std::rethrow_exception(falha);
    } catch (const FalhaGitParalelo& f) {
        texto = f.frase();
    } catch (const std::exception& e) {
        texto = QString::fromUtf8(e.what());
    } catch (...) {
        // Something thrown that is not a standard exception has no text to show, so only the "Git:
        // " prefix is left. A null pointer throws nothing and gives an empty sentence.
        texto = idioma::t(u"Git"_s) + u": "_s;
    }
    // Git and its hosting tools echo remote URLs, and with them any token inside one.
    return RedatorDeSegredos::redigir(texto);
}

FormularioParalelo::FormularioParalelo(QString titulo, QStringList campos, QStringList valores, bool oculto,
                                       Acao aoEnviar, QWidget* pai, const Store& loja)
    : QWidget(pai), _titulo(std::move(titulo)), _campos(std::move(campos)), _valores(std::move(valores)),
      _oculto(oculto), _aoEnviar(std::move(aoEnviar)), _loja(loja) {
    setObjectName(u"formulario-paralelo"_s);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    _botao = new QToolButton;
    _botao->setObjectName(u"abrir-formulario"_s);
    _botao->setAutoRaise(true);
    _botao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _botao->setIcon(recursos::iconeDaInterface(u"adicionar"_s, tema::atual().cores().primaria));
    _botao->setIconSize(QSize(16, 16));
    _botao->setText(_titulo);
    _botao->setCursor(Qt::PointingHandCursor);
    h->addWidget(_botao);
    h->addStretch(1);
    connect(_botao, &QToolButton::clicked, this, &FormularioParalelo::alternar);
}

FormularioParalelo::~FormularioParalelo() {
    if (_janela) _janela->deleteLater();
}

void FormularioParalelo::_fechar() {
    if (!_janela) return;
    // What was typed goes with it: the next opening starts from the prefilled values.
    _janela->hide();
    // Hiding does not trigger delete-on-close, so the deletion is asked for here. It is deferred
    // because this can run inside the click handler of a button that lives in the pop-up.
    _janela->deleteLater();
    _janela = nullptr;
}

void FormularioParalelo::alternar() {
    if (_janela) {
        _fechar();
        return;
    }
    const tema::Cores& c = tema::atual().cores();
    _janela = new QFrame(this, Qt::Popup);
    _janela->setObjectName(u"janela-do-formulario"_s);
    // Covers the other way out: a click outside closes the pop-up without passing through _fechar,
    // and the QPointer turns null once the frame is deleted.
    _janela->setAttribute(Qt::WA_DeleteOnClose);
    _janela->setStyleSheet(
        u"QFrame#janela-do-formulario { background: %1; border: 1px solid %2; border-radius: 10px; }"_s.arg(
            tema::css(c.dialogo), tema::css(c.cartaoBorda)));
    auto* externo = new QVBoxLayout(_janela);
    externo->setContentsMargins(1, 1, 1, 1);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(6);
    QWidget* primeiro = nullptr;
    // A draft replaces all the prefilled values and is used once. Positions past the end of the
    // list give empty fields.
    const QStringList iniciais = _rascunho.isEmpty() ? _valores : _rascunho;
    _rascunho.clear();
    for (qsizetype i = 0; i < _campos.size(); ++i) {
        v->addWidget(componentes::textoSimples(_campos[i], tema::Papel::legenda, c.naSuperficieVariante));
        const QString valor = iniciais.value(i);
        QWidget* campo = nullptr;
        // The first field is a single line and the later ones are multi-line, except in a secret
        // form, where each field must be a line edit because only that one can mask its text.
        if (_oculto || i == 0) {
            auto* linha = new QLineEdit(valor);
            if (_oculto) {
                linha->setEchoMode(QLineEdit::Password);
                linha->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                           Qt::ImhNoAutoUppercase | Qt::ImhHiddenText);
            }
            campo = linha;
        } else {
            auto* texto = new QPlainTextEdit(valor);
            const int altura = texto->fontMetrics().lineSpacing();
            texto->setMinimumHeight(altura + 14);
            // Between one and four lines of text: with a line spacing of 16, from 30 to 78 pixels.
            texto->setMaximumHeight(4 * altura + 14);
            texto->setTabChangesFocus(true);
            campo = texto;
        }
        // continuar finds the fields again by this name, so both sides must build it the same way.
        campo->setObjectName(u"campo-"_s + QString::number(i));
        campo->setAccessibleName(_campos[i]);
        v->addWidget(campo);
        if (!primeiro) primeiro = campo;
    }
    // Why the values cannot go yet, and the way to mend it.
    auto* impedimento = componentes::textoSimples(QString(), tema::Papel::legenda, c.erro);
    impedimento->setObjectName(u"impedimento"_s);
    impedimento->setWordWrap(true);
    impedimento->hide();
    v->addWidget(impedimento);
    auto* remedio = componentes::botao(QString(), "contorno");
    remedio->setObjectName(u"remedio"_s);
    remedio->setAutoDefault(false);
    remedio->hide();
    v->addWidget(remedio, 0, Qt::AlignLeft);
    auto* continuar = componentes::botao(idioma::t(u"Continuar"_s), "preenchido");
    continuar->setObjectName(u"continuar"_s);
    // Enter in a field never submits: only this button does.
    continuar->setAutoDefault(false);
    continuar->setDefault(false);
    v->addWidget(continuar, 0, Qt::AlignRight);
    connect(continuar, &QPushButton::clicked, this, &FormularioParalelo::continuar);
    rolagem->setWidget(corpo);
    externo->addWidget(rolagem);

    const QRect tela = window()->geometry();
    // A window 1000 wide gives 350, one 300 wide gives 284, and one 180 wide still gives 200.
    const int largura = std::min(350, std::max(200, tela.width() - 16));
    _janela->setFixedWidth(largura);
    _janela->setMaximumHeight(std::max(120, tela.height() - 32));
    _janela->adjustSize();
    QPoint ponto = _botao->mapToGlobal(QPoint(0, _botao->height()));
    // Keeps 8 pixels from both window edges; when the two limits conflict, the left one wins.
    ponto.setX(std::max(tela.left() + 8, std::min(ponto.x(), tela.right() - largura - 8)));
    _janela->move(ponto);
    _janela->show();
    if (primeiro) primeiro->setFocus();
}

void FormularioParalelo::continuar() {
    if (!_janela) return;
    QStringList valores;
    for (qsizetype i = 0; i < _campos.size(); ++i) {
        QWidget* campo = _janela->findChild<QWidget*>(u"campo-"_s + QString::number(i));
        QString texto;
        if (auto* l = qobject_cast<QLineEdit*>(campo)) texto = l->text();
        if (auto* p = qobject_cast<QPlainTextEdit*>(campo)) texto = p->toPlainText();
        texto = texto.trimmed();
        // One blank field stops the submission without a message, and the pop-up stays open as it
        // was.
        if (texto.isEmpty()) return;
        valores << texto;
    }
    if (_conferencia)
        assincrono::soltar(_conferirEEnviar(valores), u"[paralelas] "_s);
    else
        assincrono::soltar(_enviar(valores), u"[paralelas] "_s);
}

QCoro::Task<> FormularioParalelo::_conferirEEnviar(QStringList valores) {
    if (_conferindo || _enviando) co_return;
    QPointer<FormularioParalelo> eu = this;
    // Remembers which pop-up asked. It may be closed, or closed and opened again, while the check
    // runs.
    QPointer<QFrame> janela = _janela;
    _conferindo = true;
    auto* continuar = janela ? janela->findChild<QPushButton*>(u"continuar"_s) : nullptr;
    if (continuar) continuar->setEnabled(false);
    std::optional<Impedimento> impedimento;
    std::exception_ptr falha;
    try {
        impedimento = co_await _conferencia(valores);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) co_return;
    _conferindo = false;
    if (janela && continuar) continuar->setEnabled(true);
    // The pop-up closed meanwhile: the person left, nothing goes.
    if (!janela || janela != _janela) co_return;
    // A check that throws is shown like any other obstacle, without a remedy button, so the action
    // does not run after a failed check.
    if (falha) impedimento = Impedimento{mensagemGitParalelo(falha), {}, {}};
    if (impedimento) {
        _mostrarImpedimento(*impedimento, valores);
        co_return;
    }
    // Sends the values that were checked; the fields are not read again, so edits made during the
    // check are left out.
    co_await _enviar(std::move(valores));
}

void FormularioParalelo::_mostrarImpedimento(const Impedimento& impedimento, const QStringList& valores) {
    if (!_janela) return;
    auto* texto = _janela->findChild<QLabel*>(u"impedimento"_s);
    auto* remedio = _janela->findChild<QPushButton*>(u"remedio"_s);
    texto->setText(impedimento.mensagem);
    texto->show();
    // Removes the handler of an earlier obstacle; otherwise one click would run both remedies.
    remedio->disconnect(this);
    // The button needs both a label and an action; with either missing, only the message appears.
    remedio->setVisible(!impedimento.rotuloDaAcao.isEmpty() && impedimento.agir);
    remedio->setText(componentes::textoDeBotao(impedimento.rotuloDaAcao));
    if (impedimento.agir)
        connect(remedio, &QPushButton::clicked, this, [this, agir = impedimento.agir, valores] {
            // Left to mend it: what was typed waits for the next opening.
            _rascunho = valores;
            _fechar();
            agir();
        });
    // Grown to show the reason and its button (the scroll area keeps the height it first took).
    if (auto* rolagem = _janela->findChild<QScrollArea*>()) {
        QWidget* corpo = rolagem->widget();
        corpo->layout()->activate();
        const int altura = corpo->sizeHint().height() + 2 * rolagem->frameWidth() + 2;
        // The extra 2 in the height is the pop-up's own 1-pixel margins. Past the maximum height
        // the content scrolls.
        _janela->resize(_janela->width(), std::min(altura, _janela->maximumHeight()));
    }
}

QCoro::Task<> FormularioParalelo::_enviar(QStringList valores) {
    if (_enviando) co_return;
    const QString atual = _loja.chaveDoDonoDasTarefas();
    // The first submission fixes the account for the rest of this form's life, so a later one
    // under another account stops below.
    if (!_dono) _dono = atual;
    _fechar();
    if (*_dono != atual) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"A conta mudou. Abra a tarefa novamente."_s));
        co_return;
    }
    _enviando = true;
    _botao->setEnabled(false);
    QPointer<FormularioParalelo> eu = this;
    std::exception_ptr falha;
    try {
        co_await _aoEnviar(valores);
    } catch (...) {
        falha = std::current_exception();
    }
    // The action may redraw the screen that holds this form, as the git page does, so the form can
    // be gone by now and no member may be touched before this test.
    if (!eu) co_return;
    if (falha) AvisoNoTopo::avisarNoTopo(this, mensagemGitParalelo(falha));
    _enviando = false;
    _botao->setEnabled(true);
}
