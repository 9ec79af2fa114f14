// The team room screen's apply and redraw with a whole history of 2,000 messages:
// - the first apply of a "completo" answer and the redraw it causes (every bubble built);
// - the same answer again, as the long poll brings it when nothing changed (rows kept);
// - one new message at the end of the 2,000;
// - scrolling from the newest message to the oldest at once, and one wheel step of 120 px;
// - the visible list alone (the sort by order plus the placeholders), computed at every redraw.
// A room of 10,000 messages of mixed length (short lines, paragraphs, links, replies,
// reactions): the first apply and paint with the memory it adds, one wheel step, one new
// message while reading far up followed by the jump to the newest, the page's apply alone and
// the opening of the data panel (its media: every text's links). 1,000 such bubbles laid out
// at one width, again at the same width and at another. Six attachments of about 4 MiB taken
// in by the composer and sent: the longest time the interface thread is held at once, and
// the thumbnails' decode. A 4 MiB attachment downloaded from a loopback server into its file:
// the time and the peak memory the download adds over the server's answer read and dropped;
// six such downloads at once: the longest time the interface thread is held and their peak.
// Wall time per operation, in milliseconds (the stall in ms as well).

#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_http.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/equipe_estado.h"
#include "equipe/sala_page.h"
#include "medidas_do_processo.h"
#include "medir_bloqueio.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/equipe/balao_da_sala.h"
#include "ui/equipe/painel_da_conversa.h"
#include "ui/equipe/sala_da_equipe_tela.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLayout>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kEu = u"a11ce000000000000000000000000001"_s;
const QString kBruno = u"b0b00000000000000000000000000002"_s;

class ContaDoBench : public app_state::ContaDeSync {
public:
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override { return std::nullopt; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(); }
    QString idDaConta() const override { return kEu; }
};

Json resposta(int n, qint64 seq) {
    Json mensagens = Json::array();
    for (int i = 1; i <= n; ++i)
        mensagens.push_back(Json{{"id", json::js(u"m"_s + QString::number(i))},
                                 {"ordem", i},
                                 {"autor_id", json::js(i % 3 ? kBruno : kEu)},
                                 {"autor_nome", i % 3 ? "Bruno" : "Ana"},
                                 {"tipo", "texto"},
                                 {"texto", json::js(u"Mensagem número "_s + QString::number(i) +
                                                    u" sobre a vitrine e as fotos da semana."_s)},
                                 {"criada_em", 1'700'000'000 + i * 40}});
    return Json{{"sala",
                 {{"id", "s1"},
                  {"tipo", "grupo"},
                  {"nome", "Vitrine"},
                  {"membros", Json::array({json::js(kEu), json::js(kBruno)})},
                  {"pessoas", Json::array({Json{{"id", json::js(kBruno)}, {"nome", "Bruno"}}})}}},
                {"mensagens", mensagens},
                {"leituras", {{kBruno.toStdString(), {{"vista", n - 5}, {"entregue", n}}}}},
                {"completo", true},
                {"seq", seq}};
}

std::unique_ptr<SalaDaEquipeTela> novaTela() {
    auto t = std::make_unique<SalaDaEquipeTela>(u"s1"_s, QString(), servicos::caixaDaEquipe());
    t->resize(900, 700);
    t->show();
    return t;
}

void BM_PrimeiraAplicacao2000(benchmark::State& st) {
    const Json r = resposta(2000, 1);
    for (auto _ : st) {
        auto tela = novaTela();
        QElapsedTimer t;
        t.start();
        tela->estado()._aplicar(r);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(tela->conversa()->itens().size());
    }
}
BENCHMARK(BM_PrimeiraAplicacao2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_MesmaRespostaDeNovo2000(benchmark::State& st) {
    auto tela = novaTela();
    tela->estado()._aplicar(resposta(2000, 1));
    QCoreApplication::processEvents();
    const Json r = resposta(2000, 2);
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        tela->estado()._aplicar(r);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_MesmaRespostaDeNovo2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_UmaNovaNoFim2000(benchmark::State& st) {
    auto tela = novaTela();
    tela->estado()._aplicar(resposta(2000, 1));
    QCoreApplication::processEvents();
    int n = 2000;
    for (auto _ : st) {
        ++n;
        const Json nova{{"sala", resposta(0, 0)["sala"]},
                        {"mensagens", Json::array({Json{{"id", json::js(u"m"_s + QString::number(n))},
                                                        {"ordem", n},
                                                        {"autor_id", json::js(kBruno)},
                                                        {"autor_nome", "Bruno"},
                                                        {"texto", "Chegou mais uma."},
                                                        {"criada_em", 1'800'000'000}}})},
                        {"seq", n}};
        QElapsedTimer t;
        t.start();
        tela->estado()._aplicar(nova);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_UmaNovaNoFim2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_RolarAteOTopo2000(benchmark::State& st) {
    auto tela = novaTela();
    tela->estado()._aplicar(resposta(2000, 1));
    QCoreApplication::processEvents();
    QScrollBar* barra = tela->conversa()->area()->verticalScrollBar();
    for (auto _ : st) {
        tela->conversa()->rolarPara(0);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        barra->setValue(0);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_RolarAteOTopo2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_PassoDeRolagem2000(benchmark::State& st) {
    auto tela = novaTela();
    tela->estado()._aplicar(resposta(2000, 1));
    QCoreApplication::processEvents();
    QScrollBar* barra = tela->conversa()->area()->verticalScrollBar();
    for (auto _ : st) {
        if (barra->value() < 120) barra->setValue(barra->maximum());
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        barra->setValue(barra->value() - 120);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_PassoDeRolagem2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_ListaVisivel2000(benchmark::State& st) {
    SalaPage p(u"s1"_s, QString(), servicos::caixaDaEquipe());
    p._aplicar(resposta(2000, 1));
    for (auto _ : st)
        benchmark::DoNotOptimize(p.mensagensNaTela().size());
}
BENCHMARK(BM_ListaVisivel2000)->Unit(benchmark::kMillisecond);

// ---- 10,000 messages of mixed length

QString textoVariado(int i) {
    switch (i % 7) {
    case 0:
        return u"ok"_s;
    case 1:
        return u"Vi agora, obrigado!"_s;
    case 2:
        return u"Mensagem número "_s + QString::number(i) + u" sobre a vitrine e as fotos da semana."_s;
    case 3:
        return u"Olha este link https://exemplo.com.br/pagina/"_s + QString::number(i) +
               u" e depois me diz o que achou."_s;
    case 4:
        return QString(u"Um parágrafo mais longo, com detalhes da entrega, do horário e de quem "
                       u"vai buscar as caixas na loja. "_s)
            .repeated(4);
    case 5:
        return u"Linha um\nLinha dois\nLinha três"_s;
    default:
        return u"Combinado, amanhã às 10h. "_s + QString::number(i);
    }
}

Json mensagemVariada(int i) {
    Json m{{"id", json::js(u"m"_s + QString::number(i))},
           {"ordem", i},
           {"autor_id", json::js(i % 3 ? kBruno : kEu)},
           {"autor_nome", i % 3 ? "Bruno" : "Ana"},
           {"tipo", "texto"},
           {"texto", json::js(textoVariado(i))},
           {"criada_em", 1'700'000'000 + i * 400}};
    if (i % 11 == 0 && i > 1) m["responde_a"] = json::js(u"m"_s + QString::number(i - 1));
    if (i % 13 == 0) m["reacoes"] = Json{{"👍", Json::array({json::js(kBruno), json::js(kEu)})}};
    return m;
}

Json respostaVariada(int n, qint64 seq) {
    Json r = resposta(0, seq);
    Json mensagens = Json::array();
    for (int i = 1; i <= n; ++i)
        mensagens.push_back(mensagemVariada(i));
    r["mensagens"] = std::move(mensagens);
    r["leituras"] = Json{{kBruno.toStdString(), {{"vista", n - 5}, {"entregue", n}}}};
    return r;
}

void BM_PrimeiraPintura10000(benchmark::State& st) {
    const Json r = respostaVariada(10'000, 1);
    qint64 memoria = 0;
    for (auto _ : st) {
        auto tela = novaTela();
        QCoreApplication::processEvents();
        const qint64 antes = memoriaKiB("VmRSS");
        QElapsedTimer t;
        t.start();
        tela->estado()._aplicar(r);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        memoria = memoriaKiB("VmRSS") - antes;
        st.counters["linhas"] = tela->conversa()->linhasExistentes();
    }
    st.counters["MiB"] = double(memoria) / 1024;
}
BENCHMARK(BM_PrimeiraPintura10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PassoDeRolagem10000(benchmark::State& st) {
    auto tela = novaTela();
    tela->estado()._aplicar(respostaVariada(10'000, 1));
    QCoreApplication::processEvents();
    QScrollBar* barra = tela->conversa()->area()->verticalScrollBar();
    double pior = 0;
    for (auto _ : st) {
        if (barra->value() < 120) barra->setValue(barra->maximum());
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        barra->setValue(barra->value() - 120);
        QCoreApplication::processEvents();
        tela->conversa()->repaint();
        const double s = double(t.nsecsElapsed()) / 1e9;
        pior = std::max(pior, s * 1e3);
        st.SetIterationTime(s);
    }
    st.counters["pior_ms"] = pior;
}
BENCHMARK(BM_PassoDeRolagem10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(300);

void BM_UmaNovaEIrAoFim10000(benchmark::State& st) {
    auto tela = novaTela();
    tela->estado()._aplicar(respostaVariada(10'000, 1));
    QCoreApplication::processEvents();
    int n = 10'000;
    for (auto _ : st) {
        tela->conversa()->rolarPara(20'000);
        QCoreApplication::processEvents();
        ++n;
        const Json nova{
            {"sala", resposta(0, 0)["sala"]}, {"mensagens", Json::array({mensagemVariada(n)})}, {"seq", n}};
        QElapsedTimer t;
        t.start();
        tela->estado()._aplicar(nova);
        QCoreApplication::processEvents();
        tela->conversa()->rolarPara(0);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_UmaNovaEIrAoFim10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_AplicarNaPagina10000(benchmark::State& st) {
    const Json r = respostaVariada(10'000, 1);
    for (auto _ : st) {
        SalaPage p(u"s1"_s, QString(), servicos::caixaDaEquipe());
        QElapsedTimer t;
        t.start();
        p._aplicar(r);
        benchmark::DoNotOptimize(p.mensagensNaTela().size());
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_AplicarNaPagina10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_AbrirPainelDeDados10000(benchmark::State& st) {
    SalaPage p(u"s1"_s, QString(), servicos::caixaDaEquipe());
    p._aplicar(respostaVariada(10'000, 1));
    // No team listed: the panel reads an empty team state of its own.
    EquipeEstado equipes{[]() -> Store& { return servicos::store(); }};
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        PainelDaConversa::Entradas e;
        e.sala = p.sala();
        e.midias = p.midias();
        acoes_da_conversa::ServicosDasAcoes servicos{servicos::caixaDaEquipe(),
                                                     servicos::chatCompartilhado(),
                                                     [&equipes] { return equipes.equipes(); },
                                                     {},
                                                     {}};
        auto painel = std::make_unique<PainelDaConversa>(std::move(e), std::move(servicos));
        painel->resize(340, 700);
        painel->show();
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        st.counters["links"] = p.midias().links.size();
    }
}
BENCHMARK(BM_AbrirPainelDeDados10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// ---- 1,000 bubbles laid out

std::vector<std::unique_ptr<BalaoDaSala>> milBaloes() {
    std::vector<std::unique_ptr<BalaoDaSala>> r;
    r.reserve(1000);
    for (int i = 1; i <= 1000; ++i) {
        EntradasDaSala e;
        e.mensagem.mapa = mensagemVariada(i);
        e.minha = e.mensagem.autorId() == kEu;
        e.grupo = true;
        e.inicioDeBloco = i % 2 == 0;
        e.meuId = kEu;
        e.salaId = u"s1"_s;
        if (i % 11 == 0) {
            MensagemDaSala respondida;
            respondida.mapa = mensagemVariada(i - 1);
            e.respondida = respondida;
        }
        e.menuEm = [](QPoint) {};
        r.push_back(std::make_unique<BalaoDaSala>(std::move(e)));
        // As the timeline does, a few at a time between turns of the event loop: a thousand
        // widgets' posted events left queued would cost more than the bubbles themselves.
        QCoreApplication::sendPostedEvents();
    }
    return r;
}

int disporTodos(std::vector<std::unique_ptr<BalaoDaSala>>& baloes, int largura) {
    int soma = 0;
    for (auto& b : baloes) {
        const int h = b->heightForWidth(largura);
        b->resize(largura, h);
        b->layout()->activate();
        QCoreApplication::sendPostedEvents();
        soma += h;
    }
    return soma;
}

void BM_ConstruirEDispor1000Baloes(benchmark::State& st) {
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        auto baloes = milBaloes();
        benchmark::DoNotOptimize(disporTodos(baloes, 700));
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        st.PauseTiming();
        baloes.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        st.ResumeTiming();
    }
}
BENCHMARK(BM_ConstruirEDispor1000Baloes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_Dispor1000BaloesDeNovo(benchmark::State& st) {
    auto baloes = milBaloes();
    disporTodos(baloes, 700);
    int largura = 700;
    for (auto _ : st) {
        // Even runs at the same width (kept), odd ones at another.
        largura = st.range(0) ? (largura == 700 ? 560 : 700) : 700;
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(disporTodos(baloes, largura));
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_Dispor1000BaloesDeNovo)
    ->ArgName("outra_largura")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// ---- Six attachments of about 4 MiB

// A noise picture as PNG just under the attachment ceiling (noise does not compress).
QByteArray fotoDeQuase4MiB() {
    int lado = 1180;
    for (;;) {
        QImage img(lado, lado, QImage::Format_RGB32);
        auto* g = QRandomGenerator::global();
        for (int y = 0; y < img.height(); ++y) {
            auto* linha = reinterpret_cast<quint32*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                linha[x] = g->generate();
        }
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        if (png.size() <= sala_page::kMaiorAnexo) return png;
        lado -= 20;
    }
}

void BM_SeisAnexosDe4MiB(benchmark::State& st) {
    QTemporaryDir pasta;
    const QByteArray png = fotoDeQuase4MiB();
    QList<ArquivoParaAnexar> arquivos;
    for (int i = 0; i < 6; ++i) {
        const QString caminho = pasta.filePath(u"foto-%1.png"_s.arg(i));
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(png);
        arquivos << ArquivoParaAnexar{caminho, std::nullopt};
    }
    double pior = 0;
    for (auto _ : st) {
        auto tela = novaTela();
        tela->estado()._aplicar(resposta(20, 1));
        QCoreApplication::processEvents();
        bool recebidos = false;
        QElapsedTimer t;
        t.start();
        auto receber = [&]() -> QCoro::Task<> {
            co_await tela->estado().receberArquivos(arquivos);
            recebidos = true;
        };
        auto tarefa = receber();
        const double parada = maiorParadaMs([&] { return recebidos; });
        // The send: the body is built and handed to the request (this bench has no account
        // server, so the request itself ends at once).
        bool enviado = false;
        auto enviar = [&]() -> QCoro::Task<> {
            co_await tela->estado().enviar(u"Fotos"_s);
            enviado = true;
        };
        auto envio = enviar();
        const double paradaDoEnvio = maiorParadaMs([&] { return enviado; });
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        pior = std::max({pior, parada, paradaDoEnvio});
        st.counters["parada_ao_receber_ms"] = parada;
        st.counters["parada_ao_enviar_ms"] = paradaDoEnvio;
        st.counters["MiB_cada"] = double(png.size()) / (1 << 20);
    }
    st.counters["pior_parada_ms"] = pior;
}
BENCHMARK(BM_SeisAnexosDe4MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_MiniaturaDe4MiB(benchmark::State& st) {
    const QByteArray png = fotoDeQuase4MiB();
    const QString base64 = QString::fromLatin1(png.toBase64());
    for (auto _ : st) {
        QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
        QBuffer buffer(&bytes);
        QImageReader leitor(&buffer);
        const QSize original = leitor.size();
        leitor.setScaledSize(QSize(112, std::max(1, original.height() * 112 / original.width())));
        benchmark::DoNotOptimize(leitor.read());
    }
}
BENCHMARK(BM_MiniaturaDe4MiB)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- A 4 MiB attachment brought down from the server

// Noise of exactly the ceiling, its id the lower-case SHA-256 as the server's are.
struct AnexoDeBench {
    QByteArray bytes;
    QString id;
};
AnexoDeBench anexoDe4MiB(char semente) {
    QByteArray b(sala_page::kMaiorAnexo, Qt::Uninitialized);
    QRandomGenerator g{quint32(semente)};
    g.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
    return {b, QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex())};
}

// The loopback server: GET /zu/equipe/sala/s1/anexo?id=<id> answers that attachment's bytes.
class ServidorDeAnexos {
public:
    explicit ServidorDeAnexos(const QList<AnexoDeBench>& anexos) {
        for (const AnexoDeBench& a : anexos)
            _porId.insert(a.id, a.bytes);
        servidor.roteirizar("GET", u"/zu/equipe/sala/s1/anexo"_s, [this](const apoio::PedidoGravado& p) {
            apoio::Roteiro r =
                apoio::Roteiro::json(200, _porId.value(QUrlQuery(p.consulta).queryItemValue(u"id"_s)));
            r.tipo = "application/octet-stream";
            return r;
        });
    }
    EquipeApi::Credencial credencial() const { return {servidor.url(), u"chave-de-bench"_s}; }
    apoio::ServidorSimulado servidor;

private:
    QHash<QString, QByteArray> _porId;
};

// The peak of this process over what it held when `medir` began, in MiB; the work runs in
// `fazer` until `feito()`, the interface thread's longest stall meanwhile in `parada`.
double picoAcrescidoMiB(const std::function<void()>& fazer, const std::function<bool()>& feito,
                        double* parada) {
    malloc_trim(0);
    zerarPico();
    const qint64 antes = memoriaKiB("VmRSS");
    fazer();
    const double p = maiorParadaMs(feito);
    if (parada) *parada = p;
    return double(memoriaKiB("VmHWM") - antes) / 1024.0;
}

// The same answer read piece by piece and dropped: what the server and the transport hold
// on their own, so the download's own share shows.
QCoro::Task<> lerEDescartar(EquipeApi::Credencial c, QString id) {
    std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
    transport::PedidoHttp pedido(QUrl(EquipeApi::enderecoDoAnexo(c.baseUrl, u"s1"_s, id)));
    pedido.definirCabecalho("Authorization", "Bearer " + c.chave.toUtf8());
    std::unique_ptr<transport::RespostaHttp> r = co_await transport::sendOrThrow(*cliente, pedido);
    QCORO_FOREACH(const QByteArray& p, r->pedacos()) {
        benchmark::DoNotOptimize(p.size());
    }
}

// A coroutine's arguments live in its frame (a lambda's captures would not outlive the call).
QCoro::Task<> baixar(Json anexo, EquipeApi::Credencial c, qint64 esperado, int* prontos, int* certos) {
    try {
        const std::optional<QString> caminho =
            co_await sala_page::materializarAnexoDaEquipe(servicos::lojaDoProcesso(), anexo, c, u"s1"_s);
        if (caminho && QFileInfo(*caminho).size() == esperado) ++*certos;
    } catch (const std::exception& e) {
        qWarning() << "download:" << e.what();
    }
    ++*prontos;
}
QCoro::Task<> lerAte(EquipeApi::Credencial c, QString id, int* prontos) {
    try {
        co_await lerEDescartar(c, id);
    } catch (const std::exception& e) {
        qWarning() << "leitura:" << e.what();
    }
    ++*prontos;
}

void BM_BaixarAnexoDe4MiB(benchmark::State& st) {
    const AnexoDeBench a = anexoDe4MiB('a');
    ServidorDeAnexos servidor({a});
    const Json anexo{{"id", json::js(a.id)}, {"nome", "planilha.bin"}, {"tamanho", a.bytes.size()}};
    double pico = 0, picoDoTransporte = 0;
    for (auto _ : st) {
        int lidos = 0, prontos = 0, certos = 0;
        std::optional<QCoro::Task<>> leitura, download;
        picoDoTransporte =
            std::max(picoDoTransporte,
                     picoAcrescidoMiB([&] { leitura.emplace(lerAte(servidor.credencial(), a.id, &lidos)); },
                                      [&] { return lidos == 1; }, nullptr));
        QElapsedTimer t;
        t.start();
        pico = std::max(pico, picoAcrescidoMiB(
                                  [&] {
                                      download.emplace(baixar(anexo, servidor.credencial(), a.bytes.size(),
                                                              &prontos, &certos));
                                  },
                                  [&] { return prontos == 1; }, nullptr));
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (certos != 1) st.SkipWithError("download failed");
    }
    st.counters["MiB_pico_do_download"] = pico;
    st.counters["MiB_pico_so_do_transporte"] = picoDoTransporte;
    st.counters["MiB_acrescidos_pelo_download"] = pico - picoDoTransporte;
    sala_page::apagarAnexosMaterializados();
}
BENCHMARK(BM_BaixarAnexoDe4MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_SeisDownloadsDe4MiB(benchmark::State& st) {
    QList<AnexoDeBench> anexos;
    for (char c = 'a'; c < 'a' + 6; ++c)
        anexos << anexoDe4MiB(c);
    ServidorDeAnexos servidor(anexos);
    double pior = 0, pico = 0;
    for (auto _ : st) {
        int prontos = 0, certos = 0;
        std::vector<QCoro::Task<>> downloads;
        double parada = 0;
        QElapsedTimer t;
        t.start();
        pico = std::max(pico, picoAcrescidoMiB(
                                  [&] {
                                      for (const AnexoDeBench& a : anexos)
                                          downloads.push_back(baixar(
                                              Json{{"id", json::js(a.id)}, {"nome", "x.bin"}},
                                              servidor.credencial(), a.bytes.size(), &prontos, &certos));
                                  },
                                  [&] { return prontos == 6; }, &parada));
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        pior = std::max(pior, parada);
        if (certos != 6) st.SkipWithError("a download failed");
    }
    st.counters["pior_parada_ms"] = pior;
    st.counters["MiB_pico_dos_seis"] = pico;
    sala_page::apagarAnexosMaterializados();
}
BENCHMARK(BM_SeisDownloadsDe4MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Large buffers mapped on their own and given back when freed, so each run's peak is
    // read from what the process holds, not from what the allocator kept of the run before.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::abrirStoreDeTeste();
    ContaDoBench conta;
    app_state::instalarContaDeSync(&conta);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app_state::instalarContaDeSync(nullptr);
    return 0;
}
