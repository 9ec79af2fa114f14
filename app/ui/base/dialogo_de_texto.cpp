#include "ui/base/dialogo_de_texto.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace dialogo_de_texto {

namespace {

// A text field between `min` and `max` lines high, growing with its text as it is laid out
// at the field's width: a long paragraph counts every line it wraps to, not one.
class AlturaPorLinhas : public QObject {
public:
    AlturaPorLinhas(QPlainTextEdit* campo, int min, int max)
        : QObject(campo), _campo(campo), _min(min), _max(max) {
        campo->viewport()->installEventFilter(this);
        QObject::connect(campo, &QPlainTextEdit::textChanged, this, &AlturaPorLinhas::ajustar);
        ajustar();
    }

    void ajustar() {
        const QFontMetrics metricas = _campo->fontMetrics();
        const int linha = metricas.lineSpacing();
        // Before the first layout the viewport has no width yet: one line per paragraph.
        const int largura = _campo->viewport()->width() - 2 * int(_campo->document()->documentMargin());
        int linhas = 0;
        for (const QString& paragrafo : _campo->toPlainText().split(u'\n')) {
            if (largura <= metricas.averageCharWidth() || paragrafo.isEmpty()) {
                ++linhas;
                continue;
            }
            const QRect caixa = metricas.boundingRect(QRect(0, 0, largura, 1 << 20),
                                                      Qt::TextWordWrap | Qt::TextWrapAnywhere, paragrafo);
            linhas += std::max(1, (caixa.height() + linha - 1) / linha);
            if (linhas >= _max) break;
        }
        linhas = std::clamp(linhas, _min, _max);
        _campo->setFixedHeight(linhas * linha + 2 * (_campo->frameWidth() + 6));
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        // A new width of the text's area can change how many lines the text wraps to.
        if (evento->type() == QEvent::Resize && static_cast<QResizeEvent*>(evento)->oldSize().width() !=
                                                    static_cast<QResizeEvent*>(evento)->size().width())
            ajustar();
        return QObject::eventFilter(alvo, evento);
    }

private:
    QPlainTextEdit* _campo;
    int _min;
    int _max;
};

// Enter (without Shift) presses `botao`, as the composer sends; Shift+Enter breaks the line.
class EnterConfirma : public QObject {
public:
    EnterConfirma(QPlainTextEdit* campo, QPushButton* botao) : QObject(campo), _botao(botao) {
        campo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (evento->type() == QEvent::KeyPress) {
            const auto* tecla = static_cast<QKeyEvent*>(evento);
            const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
            const Qt::KeyboardModifiers mods = tecla->modifiers() & ~Qt::KeypadModifier;
            if (enter && mods == Qt::NoModifier && _botao) {
                _botao->click();
                return true;
            }
        }
        return QObject::eventFilter(alvo, evento);
    }

private:
    QPointer<QPushButton> _botao;
};

QPlainTextEdit* campoDoDialogo(const Forma& forma) {
    auto* campo = new QPlainTextEdit(*forma.campo);
    campo->setObjectName(forma.nomeDoCampo);
    campo->setPlaceholderText(forma.dica);
    campo->moveCursor(QTextCursor::End);
    // The dialog's surface and a field's fill are the same colour: the edge shows where the
    // editable box and its lines are.
    const tema::Cores& c = tema::atual().cores();
    if (forma.realceNoFoco)
        campo->setStyleSheet(u"QPlainTextEdit#%1 { border: 1px solid %2; }"
                             u"QPlainTextEdit#%1:focus { border: 2px solid %3; }"_s.arg(
                                 forma.nomeDoCampo, tema::css(c.contorno), tema::css(c.primaria)));
    else
        campo->setStyleSheet(
            u"QPlainTextEdit { border: 1px solid %1; }"_s.arg(tema::css(c.contornoVariante)));
    if (forma.alturaFixa) {
        const int linha = campo->fontMetrics().lineSpacing();
        campo->setMinimumHeight(forma.minLinhas * linha + 16);
        campo->setMaximumHeight(forma.maxLinhas * linha + 16);
    } else {
        new AlturaPorLinhas(campo, forma.minLinhas, forma.maxLinhas);
    }
    return campo;
}

} // namespace

QCoro::Task<std::optional<QString>> pedir(QWidget* contexto, Forma forma) {
    std::function<QWidget*(largura::Painel&)> construir = [forma](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(forma.nome);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        auto* t = componentes::rotulo(forma.titulo, "tituloDeDialogo");
        t->setTextFormat(Qt::PlainText);
        t->setObjectName(u"titulo"_s);
        coluna->addWidget(t);
        if (!forma.nota.isEmpty()) {
            auto* n = componentes::rotulo(forma.nota, "secundario");
            n->setTextFormat(Qt::PlainText);
            n->setObjectName(forma.nomeDaNota);
            n->setWordWrap(true);
            coluna->addWidget(n);
        }
        QPointer<QPlainTextEdit> campo;
        if (forma.campo) {
            campo = campoDoDialogo(forma);
            coluna->addWidget(campo);
            QTimer::singleShot(0, campo, [campo] {
                if (campo) campo->setFocus(Qt::OtherFocusReason);
            });
        }
        coluna->addStretch();
        auto* linha = new QHBoxLayout;
        linha->setSpacing(tema::espaco::p);
        linha->addStretch();
        QPointer<largura::Painel> p(&painel);
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar();
        });
        linha->addWidget(cancelar);
        auto* aceitar = componentes::botao(forma.aceitar, forma.tonal ? nullptr : "preenchido");
        aceitar->setObjectName(forma.nomeDoAceitar);
        if (forma.tonal) {
            // A tonal button: filled with the secondary container, quieter than the primary.
            const tema::Cores& c = tema::atual().cores();
            aceitar->setStyleSheet(u"QPushButton#%1 { background: %2; color: %3; }"
                                   u"QPushButton#%1:hover { background: %4; }"_s.arg(
                                       forma.nomeDoAceitar, tema::css(c.containerSecundario),
                                       tema::css(c.naContainerSecundario),
                                       tema::css(c.containerSecundario.darker(106))));
        }
        const auto resultado = forma.resultado;
        QObject::connect(aceitar, &QPushButton::clicked, aceitar, [p, campo, resultado] {
            const QString texto = campo ? campo->toPlainText() : QString();
            const std::optional<QString> r = resultado ? resultado(texto) : std::optional<QString>(texto);
            if (p && r) p->fechar(QVariant(*r));
        });
        linha->addWidget(aceitar);
        coluna->addLayout(linha);
        if (forma.enterConfirma && campo) new EnterConfirma(campo, aceitar);
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = forma.largura;
    opcoes.altura = forma.altura;
    const std::optional<QVariant> r =
        co_await largura::abrirPainel(contexto, std::move(construir), std::move(opcoes));
    if (!r) co_return std::nullopt;
    co_return r->toString();
}

} // namespace dialogo_de_texto
