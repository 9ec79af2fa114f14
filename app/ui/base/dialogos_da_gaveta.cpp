/*
 * Builds the widgets of two small dialogs and turns the way each one closes into an answer. Both
 * coroutines make a builder function that captures its own copies of the texts and options, hand
 * it to `largura::abrirPainel` and await the result. The builder starts from `corpoDoDialogo`,
 * adds its widgets to the column and ends with `linhaDeBotoes`; its button handlers close the
 * panel with the value that becomes the answer.
 */
#include "ui/base/dialogos_da_gaveta.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace dialogos_da_gaveta {

namespace {

QWidget* corpoDoDialogo(const QString& titulo, QVBoxLayout*& coluna) {
    // Returned without a parent. The column comes back through the reference so the caller can go
    // on adding rows under the title.
    auto* caixa = new QWidget;
    caixa->setObjectName(u"dialogo-da-gaveta"_qs);
    coluna = new QVBoxLayout(caixa);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    auto* t = componentes::rotulo(titulo, "tituloDeDialogo");
    t->setObjectName(u"titulo"_qs);
    coluna->addWidget(t);
    return caixa;
}

QHBoxLayout* linhaDeBotoes(QVBoxLayout* coluna) {
    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::p);
    // The stretch goes in before any button, so the buttons added later gather at the trailing end
    // of the row.
    linha->addStretch();
    coluna->addSpacing(tema::espaco::xs);
    coluna->addLayout(linha);
    return linha;
}

} // namespace

QCoro::Task<std::optional<QVariant>> perguntar(QWidget* contexto, QString titulo, QString corpo,
                                               QList<BotaoDoDialogo> botoes) {
    std::function<QWidget*(largura::Painel&)> construir = [titulo, corpo, botoes](largura::Painel& painel) {
        QVBoxLayout* coluna = nullptr;
        QWidget* caixa = corpoDoDialogo(titulo, coluna);
        if (!corpo.isEmpty()) {
            auto* texto = componentes::rotulo(corpo, "secundario");
            texto->setObjectName(u"corpo"_qs);
            coluna->addWidget(texto);
        }
        QHBoxLayout* linha = linhaDeBotoes(coluna);
        QPointer<largura::Painel> p(&painel);
        for (const BotaoDoDialogo& b : botoes) {
            // Danger wins over principal: a button with both flags is "perigo", and one with
            // neither passes a null style.
            auto* botao = componentes::botao(b.rotulo, b.perigo      ? "perigo"
                                                       : b.principal ? "preenchido"
                                                                     : nullptr);
            botao->setObjectName(b.chave.isEmpty() ? b.rotulo : b.chave);
            const std::optional<QVariant> valor = b.valor;
            QObject::connect(botao, &QPushButton::clicked, botao, [p, valor] {
                // A button without a value closes with nullopt, which the caller reads like a
                // dismissal. The QPointer covers a click that arrives after the panel is gone.
                if (p) p->fechar(valor ? std::optional<QVariant>(*valor) : std::nullopt);
            });
            linha->addWidget(botao);
        }
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 460;
    co_return co_await largura::abrirPainel(contexto, std::move(construir), std::move(opcoes));
}

QCoro::Task<std::optional<QString>> pedirTexto(QWidget* contexto, PedidoDeTexto pedido) {
    std::function<QWidget*(largura::Painel&)> construir = [pedido](largura::Painel& painel) {
        QVBoxLayout* coluna = nullptr;
        QWidget* caixa = corpoDoDialogo(pedido.titulo, coluna);
        if (!pedido.rotulo.isEmpty()) coluna->addWidget(componentes::rotulo(pedido.rotulo, "legenda"));
        auto* campo = new QLineEdit(pedido.inicial);
        campo->setObjectName(pedido.chaveDoCampo.isEmpty() ? u"campo"_qs : pedido.chaveDoCampo);
        campo->setPlaceholderText(pedido.dica);
        // Set after the initial text, which QLineEdit cuts to fit: with a limit of 5, "abcdefgh"
        // becomes "abcde". Zero or a negative limit leaves the field's own maximum.
        if (pedido.limite > 0) campo->setMaxLength(pedido.limite);
        if (pedido.senha) campo->setEchoMode(QLineEdit::Password);
        coluna->addWidget(campo);
        if (!pedido.nota.isEmpty()) {
            auto* nota = componentes::rotulo(pedido.nota, "legenda");
            nota->setObjectName(u"nota"_qs);
            coluna->addWidget(nota);
        }
        QHBoxLayout* linha = linhaDeBotoes(coluna);
        QPointer<largura::Painel> p(&painel);
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_qs));
        cancelar->setObjectName(u"cancelar"_qs);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar();
        });
        auto* ok = componentes::botao(pedido.rotuloOk, "preenchido");
        ok->setObjectName(pedido.chaveDoOk.isEmpty() ? u"ok"_qs : pedido.chaveDoOk);
        // Shared by the main button and Enter. An empty field still closes with a QVariant holding
        // an empty string, which is an answer, unlike the bare `fechar()` of the cancel button.
        const auto responder = [p, campo] {
            if (p) p->fechar(QVariant(campo->text()));
        };
        QObject::connect(ok, &QPushButton::clicked, ok, responder);
        QObject::connect(campo, &QLineEdit::returnPressed, campo, responder);
        linha->addWidget(cancelar);
        linha->addWidget(ok);
        // The panel takes the focus when it opens; the field takes it right after.
        QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 460;
    const std::optional<QVariant> r =
        co_await largura::abrirPainel(contexto, std::move(construir), std::move(opcoes));
    // Keeps "no answer" apart from an empty text; converting straight to a string would merge the
    // two.
    if (!r) co_return std::nullopt;
    co_return r->toString();
}

} // namespace dialogos_da_gaveta
