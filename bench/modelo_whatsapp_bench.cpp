// One keystroke in the WhatsApp template page's body: a 1,024-character body with 20
// variables, each key typed through the event loop as a person would (the example fields
// follow the variables and the preview is substituted on every change), the page shown, so its
// layout and painting count. Then the same with the example fields filled, so the substitution
// has text to place; and the rules alone. Target: under 2 ms a keystroke.

#include "janela_de_bench.h"

#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/modelo_mensagens.h"
#include "ui/mensagens/modelos_whatsapp_page.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// 20 variables spread through ordinary words, 1,024 characters in all.
QString corpoComVinteVariaveis() {
    QString t = u"Olá"_s;
    for (int i = 1; i <= 20; ++i)
        t += u" texto do aviso número %1 com {{%1}} e"_s.arg(i);
    while (t.size() < 1023)
        t += u'x';
    return t.left(1023) + u'.';
}

void teclaNoCorpo(benchmark::State& estado) {
    const bool comExemplos = estado.range(0) == 1;
    ContaMensageiro conta =
        ContaMensageiro::deMapa(Json{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"apelido", "Loja"}});
    NovoModeloPage pagina(conta, MensagensApi::capturarSessao(), u"pt"_s);
    pagina.resize(1100, 900);
    pagina.show();
    auto* texto = pagina.findChild<QPlainTextEdit*>(u"modelo-texto"_s);
    texto->setPlainText(corpoComVinteVariaveis());
    QCoreApplication::processEvents();
    if (comExemplos) {
        int i = 0;
        for (QLineEdit* e : pagina.findChildren<QLineEdit*>())
            if (e->objectName().startsWith(u"modelo-exemplo"_s)) e->setText(u"valor %1"_s.arg(++i));
    }
    // Between two words, not inside a variable: each keystroke keeps the 20 variables.
    QTextCursor cur = texto->textCursor();
    cur.setPosition(int(texto->toPlainText().indexOf(u" com "_s, 500)));
    texto->setTextCursor(cur);
    texto->setFocus();
    QCoreApplication::processEvents();
    // Type and take back one letter in the middle, so the body stays at its length.
    teclarEDesfazer(estado, texto);
    estado.counters["caracteres"] = double(texto->toPlainText().size());
    const QList<QLineEdit*> campos = pagina.findChildren<QLineEdit*>();
    estado.counters["exemplos"] = double(std::count_if(campos.cbegin(), campos.cend(), [](QLineEdit* e) {
        return e->objectName().startsWith(u"modelo-exemplo"_s);
    }));
}
BENCHMARK(teclaNoCorpo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same keystroke's own work without the widgets: the variables found and the preview
// substituted, so the share of the page's layout and painting shows.
void regrasDaTecla(benchmark::State& estado) {
    const QString corpo = corpoComVinteVariaveis();
    QStringList exemplos;
    for (int i = 1; i <= 20; ++i)
        exemplos << u"valor %1"_s.arg(i);
    for (auto _ : estado) {
        benchmark::DoNotOptimize(modelo_mensagens::variaveisDoModelo(corpo));
        benchmark::DoNotOptimize(modelo_mensagens::previaDoModelo(corpo, exemplos));
    }
}
BENCHMARK(regrasDaTecla)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return rodarBenchsDeJanela(argc, argv);
}
