// One keystroke in the website chat editor's greeting while the live preview is on screen:
// the page at 1000 × 700 (the form beside the preview) and in the phone preview, each key typed
// through the event loop as a person would, so the greeting's text, the preview's rebuild, its
// layout and its painting all count. The greeting holds 499 characters: a letter typed takes
// it to the field's 500, the next key takes it back. Target: under 8 ms a keystroke.

#include "janela_de_bench.h"

#include "ui/mensagens/editor_chat_site.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

void teclaNaSaudacao(benchmark::State& estado) {
    const bool celular = estado.range(0) == 1;
    ServicosDoEditorDoChat servicos;
    servicos.agentes = [] { return QList<Json>{}; };
    servicos.atendenteCarregado = [] { return true; };
    servicos.fechar = [](std::optional<Json>) {};
    EditorDoChatDoSite editor(std::nullopt, servicos);
    editor.resize(1000, 700);
    editor.show();
    QCoreApplication::processEvents();
    if (celular) {
        auto* botao = editor.findChild<QAbstractButton*>(u"chat-site-previa-celular"_s);
        if (!botao) {
            estado.SkipWithError("no phone preview button");
            return;
        }
        botao->click();
        QCoreApplication::processEvents();
    }
    auto* saudacao = editor.findChild<QPlainTextEdit*>(u"chat-site-saudacao"_s);
    if (!saudacao) {
        estado.SkipWithError("no greeting field");
        return;
    }
    QString texto = u"Oi! Bem-vindo à nossa loja. "_s;
    while (texto.size() < 499)
        texto += u"Estamos aqui para ajudar com pedidos, trocas e dúvidas. "_s;
    saudacao->setPlainText(texto.left(499));
    QTextCursor cursor = saudacao->textCursor();
    cursor.setPosition(250);
    saudacao->setTextCursor(cursor);
    saudacao->setFocus();
    QCoreApplication::processEvents();
    // The repaint the keystroke asked for happens in its own run, not at the next key.
    teclarEDesfazer(estado, saudacao, &editor);
    estado.counters["caracteres"] = double(saudacao->toPlainText().size());
    estado.counters["celular"] = celular ? 1 : 0;
}
BENCHMARK(teclaNaSaudacao)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    return rodarBenchsDeJanela(argc, argv);
}
