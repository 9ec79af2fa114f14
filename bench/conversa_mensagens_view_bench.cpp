// The business conversation screen over the real local controller, the encrypted store and
// the account stand-in, as the inbox opens it:
// - a re-read after an inbox notification, with 80 and 2,000 messages loaded, when nothing in
//   the conversation changed and when one new message came: wall time until the reading is
//   applied and laid out, and how many bubbles (and widgets in all) each re-read built; a
//   bubble whose message did not change should be kept, not built again; a notification
//   whose re-read never reaches the screen is counted;
// - opening 80 bubbles of which 20 are images (real PNG and JPEG files fetched through the
//   controller and decoded at their drawn width): time to the reading, to every image of the
//   bubbles built drawn and to the painted screen, and how many bubbles and images were built;
// - decoding one image at its drawn width (260) through a scaled read, against a full decode
//   and a scale, for PNG and JPEG at 800×600 and 4,000×3,000;
// - a re-read with nothing changed: how many paint events it causes in the screen and in
//   its bubbles (none is the goal);
// - scrolling back through 2,000 loaded messages in steps of 120 px: the time of one frame
//   (the scroll, the rows it brings and the paint of the thread), its mean and worst, and how
//   many bubbles exist meanwhile.

#include "caixa_de_bench.h"
#include "core/app_state/servicos.h"
#include "data/store.h"
#include "ui/mensagens/balao_de_mensagem.h"
#include "ui/mensagens/conversa_mensagens_view.h"

#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;

const QString kCaixa = u"whatsapp:1"_s;
const QString kEu = kEuNaCaixa;

apoio::ContaSimulada* servidor = nullptr;

void girar(int ms) {
    apoio::girarAte([] { return false; }, ms);
}

// A photo-like picture: a gradient with noise, so PNG and JPEG compress it as they would a
// real one.
QByteArray imagem(int largura, int altura, const char* formato, quint32 semente) {
    QImage img(largura, altura, QImage::Format_RGB32);
    QRandomGenerator r(semente);
    for (int y = 0; y < altura; ++y) {
        auto* linha = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < largura; ++x) {
            const int ruido = int(r.bounded(24));
            linha[x] = qRgb((x * 255 / largura + ruido) & 0xFF, (y * 255 / altura + ruido) & 0xFF,
                            (128 + ruido) & 0xFF);
        }
    }
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato, qstrcmp(formato, "JPEG") == 0 ? 85 : -1);
    return bytes;
}

std::shared_ptr<BancoMensagens> banco() {
    return aguardar(BancoMensagens::de(servicos::store(), kEu));
}

// `n` messages ten minutes apart (a new day every 144), two of the customer's and two
// replies in turn; with images, the fourth of each four is one, JPEG and PNG in turn.
void semear(const QString& conversa, int n, bool comImagens) {
    const std::shared_ptr<BancoMensagens> b = banco();
    const qint64 base = 1'700'000'000 - qint64(n) * 600;
    for (int i = 0; i < n; ++i) {
        MensagemMsg m;
        m.conta_id = kCaixa;
        m.conversa_id = conversa;
        m.id = conversa + u"-m"_s + QString::number(i);
        m.ts = base + qint64(i) * 600;
        m.origem = u"webhook"_s;
        m.texto = QStringLiteral("Mensagem %1: olá, gostaria de saber o prazo de entrega do pedido.").arg(i);
        if ((i / 2) % 2 == 1) {
            m.origem = u"app"_s;
            m.minha = true;
            m.status = u"read"_s;
        }
        if (comImagens && i % 4 == 3) {
            const bool jpeg = (i / 4) % 2 == 0;
            m.tipo = u"image"_s;
            m.texto.clear();
            m.midia_id = conversa + u"-img"_s + QString::number(i);
            m.midia_mime = jpeg ? u"image/jpeg"_s : u"image/png"_s;
            servidor->mensagens.midias.insert(m.midia_id,
                                              imagem(1024, 768, jpeg ? "JPEG" : "PNG", quint32(i + 1)));
        }
        aguardar(b->gravarMensagem(m, kEu));
    }
}

// The window the screen is shown in, as the inbox page holds it.
struct Tela {
    QWidget janela;
    ConversaMensagensView* vista = nullptr;
    Tela() {
        new QVBoxLayout(&janela);
        janela.layout()->setContentsMargins(0, 0, 0, 0);
        janela.resize(760, 820);
        janela.show();
    }
    ~Tela() { fechar(); }
    void fechar() {
        delete vista;
        vista = nullptr;
        girar(20);
    }
    bool abrir(const QString& conversa) {
        fechar();
        vista = new ConversaMensagensView(kCaixa, conversa, nullptr, &janela);
        janela.layout()->addWidget(vista);
        return apoio::girarAte([this] { return vista->carregou(); }, 20'000);
    }
    // Opening marks the conversation read, which moves the inbox and reads again: waits for
    // that to settle with `n` messages held.
    bool assentar(int n) {
        if (!apoio::girarAte([&] { return vista->mensagens().size() == n; }, 60'000)) return false;
        girar(200);
        return vista->mensagens().size() == n;
    }
};

Tela* tela = nullptr;

// Marks every widget of the screen, to tell afterwards which ones a re-read built.
void marcar(QWidget* raiz) {
    for (QWidget* w : raiz->findChildren<QWidget*>())
        w->setProperty("bench_visto", true);
}
template <typename T> int novos(QWidget* raiz) {
    int n = 0;
    for (T* w : raiz->findChildren<T*>())
        if (!w->property("bench_visto").toBool()) ++n;
    return n;
}

// Counts paint events in the screen and in its bubbles.
class ContadorDePinturas : public QObject {
public:
    explicit ContadorDePinturas(QWidget* raiz) : _raiz(raiz) { qApp->installEventFilter(this); }
    ~ContadorDePinturas() override { qApp->removeEventFilter(this); }
    int pinturas = 0;
    int pinturasDeBaloes = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w == _raiz || _raiz->isAncestorOf(w)) {
                ++pinturas;
                if (qobject_cast<BalaoDeMensagem*>(w)) ++pinturasDeBaloes;
            }
        }
        return false;
    }

private:
    QWidget* _raiz;
};

// Turns a running event loop, as the program's own would, until `pronto` or `limiteMs`.
template <typename F> bool esperarAte(F&& pronto, int limiteMs) {
    if (pronto()) return true;
    QEventLoop laco;
    QTimer conferir;
    QObject::connect(&conferir, &QTimer::timeout, &laco, [&] {
        if (pronto()) laco.quit();
    });
    conferir.start(1);
    QTimer::singleShot(limiteMs, &laco, &QEventLoop::quit);
    laco.exec();
    return pronto();
}

// One inbox notification and the re-read it starts, until the reading is applied and laid
// out. False when it did not come. The reading is told by the revision it carries: a new list
// may well be allocated where the one it replaced was.
bool releitura(ConversaMensagensView& v, int esperaMs = 20'000) {
    servicos_ui::mensagensEstado().avisarMudanca();
    const qint64 revisao = servicos_ui::mensagensEstado().mudancas();
    if (!esperarAte([&] { return v.revisaoLida() >= revisao; }, esperaMs)) return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return true;
}

// One measured re-read: its wall time in seconds. A notification whose re-read did not reach
// the screen within 5 s is counted in `perdidas` and another is sent (at most four in all),
// whose time is the one kept; −1 when none came.
double releituraMedida(ConversaMensagensView& v, qint64& perdidas) {
    for (int tentativa = 0; tentativa < 4; ++tentativa) {
        QElapsedTimer t;
        t.start();
        if (releitura(v, 5'000)) return double(t.nsecsElapsed()) / 1e9;
        ++perdidas;
    }
    return -1;
}

// state.range(0): messages loaded; state.range(1): 1 when a new message comes before each
// re-read.
void BM_ReleituraDaConversa(benchmark::State& estado) {
    const int n = int(estado.range(0));
    const bool novaMensagem = estado.range(1) == 1;
    const QString conversa = u"c"_s + QString::number(n) + (novaMensagem ? u"-nova"_s : u"-igual"_s);
    static QSet<QString> semeadas;
    if (!semeadas.contains(conversa)) {
        semear(conversa, n, false);
        semeadas.insert(conversa);
    }
    if (!tela->abrir(conversa)) {
        estado.SkipWithError("a conversa não abriu");
        return;
    }
    ConversaMensagensView& v = *tela->vista;
    // Older pages up to `n` loaded, as a person scrolling back would.
    while (v.mensagens().size() < n && v.temAntigas())
        aguardar(v.carregarAntigas());
    if (!tela->assentar(n)) {
        estado.SkipWithError("a conversa não assentou");
        return;
    }
    const std::shared_ptr<BancoMensagens> b = banco();
    qint64 baloes = 0, widgets = 0, proxima = 0, perdidas = 0;
    for (auto _ : estado) {
        if (novaMensagem) {
            MensagemMsg m;
            m.conta_id = kCaixa;
            m.conversa_id = conversa;
            m.id = conversa + u"-nova"_s + QString::number(proxima++);
            m.ts = 1'700'000'000 + proxima;
            m.origem = u"webhook"_s;
            m.texto = u"Mais uma pergunta sobre o pedido."_s;
            aguardar(b->gravarMensagem(m, kEu));
        }
        marcar(&v);
        const double s = releituraMedida(v, perdidas);
        if (s < 0) {
            estado.SkipWithError("a releitura não veio");
            return;
        }
        estado.SetIterationTime(s);
        baloes += novos<BalaoDeMensagem>(&v);
        widgets += novos<QWidget>(&v);
        girar(5);
    }
    const double it = double(estado.iterations());
    estado.counters["carregadas"] = double(v.mensagens().size());
    estado.counters["releituras_perdidas"] = double(perdidas);
    estado.counters["baloes_criados_por_releitura"] = double(baloes) / it;
    estado.counters["widgets_criados_por_releitura"] = double(widgets) / it;
    tela->fechar();
}
BENCHMARK(BM_ReleituraDaConversa)
    ->ArgsProduct({{80, 2000}, {0, 1}})
    ->ArgNames({"carregadas", "nova"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// Opening 80 bubbles, 20 of them images: to the first reading, to every image decoded and
// drawn in its bubble, and the paint of the whole screen after it. The first round also
// downloads the images from the stand-in; later ones read them from the device's cache.
void BM_PrimeiraPinturaComImagens(benchmark::State& estado) {
    const QString conversa = u"fotos"_s;
    static bool semeada = false;
    if (!semeada) {
        semear(conversa, 80, true);
        semeada = true;
    }
    double leitura = 0, imagens = 0, pintura = 0;
    int rodadas = 0, desenhadas = 0, baloes = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        tela->fechar();
        estado.ResumeTiming();
        QElapsedTimer t;
        t.start();
        if (!tela->abrir(conversa)) {
            estado.SkipWithError("a conversa não abriu");
            return;
        }
        leitura += double(t.nsecsElapsed()) / 1e6;
        ConversaMensagensView& v = *tela->vista;
        // The pictures of the bubbles on and near the screen (a list that builds only those
        // has fewer than the 20 loaded).
        const auto existentes = [&v] {
            int r = 0;
            for (MidiaDoBalao* m : v.findChildren<MidiaDoBalao*>())
                if (m->isVisibleTo(&tela->janela)) ++r;
            return r;
        };
        const auto prontas = [&v] {
            int r = 0;
            for (MidiaDoBalao* m : v.findChildren<MidiaDoBalao*>())
                if (m->isVisibleTo(&tela->janela) && !m->tamanhoDaImagem().isEmpty()) ++r;
            return r;
        };
        if (!apoio::girarAte([&] { return existentes() > 0 && prontas() >= existentes(); }, 60'000)) {
            estado.SkipWithError("as imagens não vieram");
            return;
        }
        imagens += double(t.nsecsElapsed()) / 1e6;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QElapsedTimer p;
        p.start();
        benchmark::DoNotOptimize(tela->janela.grab());
        pintura += double(p.nsecsElapsed()) / 1e6;
        desenhadas = prontas();
        baloes = 0;
        for (BalaoDeMensagem* b : v.findChildren<BalaoDeMensagem*>())
            if (b->isVisibleTo(&tela->janela)) ++baloes;
        ++rodadas;
    }
    estado.counters["ate_a_leitura_ms"] = leitura / rodadas;
    estado.counters["ate_as_imagens_ms"] = imagens / rodadas;
    estado.counters["pintura_ms"] = pintura / rodadas;
    estado.counters["imagens"] = desenhadas;
    estado.counters["baloes"] = baloes;
    tela->fechar();
}
BENCHMARK(BM_PrimeiraPinturaComImagens)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrimeiraPinturaComImagens)->Unit(benchmark::kMillisecond)->Iterations(10);

// state.range(0): 0 PNG, 1 JPEG; range(1): the picture's width (4:3); range(2): 1 for the
// scaled read the bubble does, 0 for a full decode scaled afterwards.
void BM_DecodificarImagem(benchmark::State& estado) {
    const bool jpeg = estado.range(0) == 1;
    const int largura = int(estado.range(1));
    const bool escalada = estado.range(2) == 1;
    const QByteArray bytes = imagem(largura, largura * 3 / 4, jpeg ? "JPEG" : "PNG", 7);
    constexpr int kAlvo = 260; // the drawn width of an inline image
    QSize saida;
    for (auto _ : estado) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader leitor(&buffer);
        const QSize original = leitor.size();
        if (escalada) leitor.setScaledSize(QSize(kAlvo, original.height() * kAlvo / original.width()));
        QImage img = leitor.read();
        if (!escalada) img = img.scaledToWidth(kAlvo, Qt::SmoothTransformation);
        saida = img.size();
        benchmark::DoNotOptimize(img);
    }
    estado.counters["bytes"] = double(bytes.size());
    estado.counters["largura_saida"] = saida.width();
}
BENCHMARK(BM_DecodificarImagem)
    ->ArgsProduct({{0, 1}, {800, 4000}, {1, 0}})
    ->ArgNames({"jpeg", "largura", "escalada"})
    ->Unit(benchmark::kMillisecond);

// One 4,000×3,000 PNG (a phone's photo sent as a file) arriving in an open conversation: the
// time until it is drawn, and the longest the interface thread went without turning its loop
// meanwhile (a decode on that thread holds it for the whole decode).
void BM_FotoGrandeNaTela(benchmark::State& estado) {
    const QString conversa = u"foto-grande"_s;
    static bool semeada = false;
    if (!semeada) {
        MensagemMsg m;
        m.conta_id = kCaixa;
        m.conversa_id = conversa;
        m.id = conversa + u"-m0"_s;
        m.ts = 1'700'000'000;
        m.origem = u"webhook"_s;
        m.tipo = u"image"_s;
        m.midia_id = conversa + u"-img"_s;
        m.midia_mime = u"image/png"_s;
        servidor->mensagens.midias.insert(m.midia_id, imagem(4'000, 3'000, "PNG", 11));
        aguardar(banco()->gravarMensagem(m, kEu));
        semeada = true;
    }
    double ate = 0, maiorPausa = 0;
    int rodadas = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        tela->fechar();
        estado.ResumeTiming();
        QElapsedTimer t, desdeOUltimo;
        t.start();
        desdeOUltimo.start();
        double pausa = 0;
        QTimer tique;
        QObject::connect(&tique, &QTimer::timeout, [&] {
            pausa = std::max(pausa, double(desdeOUltimo.nsecsElapsed()) / 1e6);
            desdeOUltimo.restart();
        });
        tique.start(1);
        if (!tela->abrir(conversa)) {
            estado.SkipWithError("a conversa não abriu");
            return;
        }
        const auto desenhada = [] {
            for (MidiaDoBalao* m : tela->vista->findChildren<MidiaDoBalao*>())
                if (!m->tamanhoDaImagem().isEmpty()) return true;
            return false;
        };
        if (!esperarAte(desenhada, 60'000)) {
            estado.SkipWithError("a imagem não veio");
            return;
        }
        ate += double(t.nsecsElapsed()) / 1e6;
        maiorPausa = std::max(maiorPausa, pausa);
        ++rodadas;
    }
    estado.counters["ate_a_imagem_ms"] = ate / rodadas;
    estado.counters["maior_pausa_da_interface_ms"] = maiorPausa;
    tela->fechar();
}
BENCHMARK(BM_FotoGrandeNaTela)->Unit(benchmark::kMillisecond)->Iterations(5);

// With nothing changed, a re-read should paint nothing.
void BM_ReleituraSemMudancaNaoRepinta(benchmark::State& estado) {
    const QString conversa = u"repintura"_s;
    static bool semeada = false;
    if (!semeada) {
        semear(conversa, 80, false);
        semeada = true;
    }
    if (!tela->abrir(conversa) || !tela->assentar(80)) {
        estado.SkipWithError("a conversa não abriu");
        return;
    }
    ConversaMensagensView& v = *tela->vista;
    benchmark::DoNotOptimize(tela->janela.grab());
    girar(100);
    qint64 pinturas = 0, deBaloes = 0, baloes = 0, perdidas = 0;
    for (auto _ : estado) {
        marcar(&v);
        ContadorDePinturas contador(&v);
        const double s = releituraMedida(v, perdidas);
        if (s < 0) {
            estado.SkipWithError("a releitura não veio");
            return;
        }
        estado.SetIterationTime(s);
        // The repaints the re-read asked for are drawn on the loop's next turns.
        girar(60);
        pinturas += contador.pinturas;
        deBaloes += contador.pinturasDeBaloes;
        baloes += novos<BalaoDeMensagem>(&v);
    }
    const double it = double(estado.iterations());
    estado.counters["releituras_perdidas"] = double(perdidas);
    estado.counters["pinturas_por_releitura"] = double(pinturas) / it;
    estado.counters["baloes_pintados_por_releitura"] = double(deBaloes) / it;
    estado.counters["baloes_criados_por_releitura"] = double(baloes) / it;
    tela->fechar();
}
BENCHMARK(BM_ReleituraSemMudancaNaoRepinta)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The thread's scrolling list: the tallest scroll area of the screen (the composer's are
// smaller).
QScrollArea* listaDoFio(QWidget* v) {
    QScrollArea* r = nullptr;
    for (QScrollArea* a : v->findChildren<QScrollArea*>())
        if (a->isVisible() && (!r || a->height() > r->height())) r = a;
    return r;
}

// Scrolling up through 2,000 loaded messages, 120 px a frame, from the newest: each frame is
// the scroll, the rows it brings in and a paint of the thread's view.
void BM_RolagemDoFio(benchmark::State& estado) {
    const int n = 2'000;
    const QString conversa = u"rolagem"_s;
    static bool semeada = false;
    if (!semeada) {
        semear(conversa, n, false);
        semeada = true;
    }
    if (!tela->abrir(conversa)) {
        estado.SkipWithError("a conversa não abriu");
        return;
    }
    ConversaMensagensView& v = *tela->vista;
    while (v.mensagens().size() < n && v.temAntigas())
        aguardar(v.carregarAntigas());
    if (!tela->assentar(n)) {
        estado.SkipWithError("a conversa não assentou");
        return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollArea* area = listaDoFio(&v);
    if (!area) {
        estado.SkipWithError("sem lista");
        return;
    }
    QScrollBar* barra = area->verticalScrollBar();
    barra->setValue(barra->maximum());
    girar(50);
    double pior = 0, soma = 0;
    qint64 quadros = 0, maisBaloes = 0;
    for (auto _ : estado) {
        if (barra->value() <= 0) {
            estado.PauseTiming();
            barra->setValue(barra->maximum());
            girar(50);
            estado.ResumeTiming();
        }
        QElapsedTimer t;
        t.start();
        barra->setValue(std::max(0, barra->value() - 120));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        area->viewport()->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        estado.SetIterationTime(ms / 1e3);
        soma += ms;
        pior = std::max(pior, ms);
        ++quadros;
        maisBaloes = std::max<qint64>(maisBaloes, v.findChildren<BalaoDeMensagem*>().size());
    }
    estado.counters["quadro_medio_ms"] = soma / double(quadros);
    estado.counters["pior_quadro_ms"] = pior;
    estado.counters["baloes_existentes_max"] = double(maisBaloes);
    tela->fechar();
}
BENCHMARK(BM_RolagemDoFio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    tema::aplicar(tema::Modo::claro, 1.0);
    CaixaDeBench caixa;
    servidor = &caixa.servidor;
    if (!caixa.ligar(Json::array(
            {Json{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"apelido", "Loja"}, {"papel", "dono"}}}))) {
        qWarning("a caixa de mensagens não carregou");
        return 1;
    }
    auto t = std::make_unique<Tela>();
    tela = t.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    t.reset();
    tela = nullptr;
    return 0;
}
