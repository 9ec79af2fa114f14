// The room page's composer side and its reading of the room against the one account-server
// stand-in: the send's body and placeholder, the queue of attachments and its limits, typing
// notices on the manual clock, voice notes through a stand-in recorder, mentions, the header
// texts, ticks and readers, and the message actions with the requests they send.

#include "equipe/sala_page.h"

#include "equipe/equipe_apoio.h"

#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "mensagens/conversa/emojis_mensagens.h"
#include "plataforma/gravador_de_audio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

using namespace estado_teste;
using namespace equipe_teste;
using namespace Qt::StringLiterals;

namespace {

// ---- Rules without a server

TEST(RegrasDaSala, TheTypeOfAQueuedFileComesFromItsLastExtensionInAnyCase) {
    const struct {
        const char* nome;
        const char* tipo;
    } casos[] = {
        {"X.PDF", "application/pdf"},
        {"semponto", "application/octet-stream"},
        {"notas.md", "text/plain"},
        {"a.txt", "text/plain"},
        {"foto.JPEG", "image/jpeg"},
        {"f.jpg", "image/jpeg"},
        {"f.png", "image/png"},
        {"f.webp", "image/webp"},
        {"f.gif", "image/gif"},
        {"voz.m4a", "audio/mp4"},
        {"m.mp3", "audio/mpeg"},
        {"m.ogg", "audio/ogg"},
        {"m.wav", "audio/wav"},
        {"v.mp4", "video/mp4"},
        {"v.MOV", "video/quicktime"},
        {"v.webm", "video/webm"},
        {"pacote.tar.gz", "application/octet-stream"},
        {"fim.", "application/octet-stream"},
        {"png", "application/octet-stream"},
        {"foto.png.exe", "application/octet-stream"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(sala_page::tipoDoAnexo(QString::fromUtf8(c.nome)), QString::fromUtf8(c.tipo)) << c.nome;
}

TEST(RegrasDaSala, TheSidePanelTakesAThirdOfTheBodyWithinItsBoundsAndNeedsRoom) {
    const struct {
        double corpo;
        std::optional<int> painel;
    } casos[] = {
        {1000, 340}, {900, 320},  {1300, 400},       {859, std::nullopt}, {859.9, std::nullopt},
        {860, 320},  {1100, 374}, {0, std::nullopt}, {-5, std::nullopt},  {std::nan(""), std::nullopt}};
    for (const auto& c : casos)
        EXPECT_EQ(sala_page::larguraDoPainel(c.corpo), c.painel) << c.corpo;
}

TEST(RegrasDaSala, MentionSuggestionsFollowAnAtSignAfterWhiteSpaceUpToTheCursor) {
    const QList<CandidatoDeMencao> todos{{u"ia"_s, u"IA da equipe"_s},
                                         {u"u1"_s, u"Ana Souza"_s},
                                         {u"u2"_s, u"Bruno Lima"_s},
                                         {u"u3"_s, u"Juliana"_s}};
    const struct {
        const char* texto;
        qsizetype cursor; // -1: the end
        QStringList ids;
        qsizetype inicio;
    } casos[] = {
        {"x @an", -1, {u"u1"_s, u"u3"_s}, 2},
        {"@AN", -1, {u"u1"_s, u"u3"_s}, 0},
        {"@", -1, {u"ia"_s, u"u1"_s, u"u2"_s, u"u3"_s}, 0},
        {"@ia", -1, {u"ia"_s, u"u3"_s}, 0},
        {"a@b", -1, {}, 0},
        {"x@an", -1, {}, 0},
        {"@an ", -1, {}, 0},
        {"@@an", -1, {}, 0},
        {"oi @br tudo", 6, {u"u2"_s}, 3},
        {"oi\n@br", -1, {u"u2"_s}, 3},
        {"@zz", -1, {}, 0},
        {"", -1, {}, 0},
    };
    for (const auto& c : casos) {
        const QString t = QString::fromUtf8(c.texto);
        const auto s = sala_page::sugestoesDeMencao(t, c.cursor < 0 ? t.size() : c.cursor, todos);
        QStringList ids;
        if (s)
            for (const CandidatoDeMencao& x : s->candidatos)
                ids << x.userId;
        EXPECT_EQ(ids, c.ids) << c.texto;
        if (s) EXPECT_EQ(s->inicio, c.inicio) << c.texto;
    }
    EXPECT_FALSE(sala_page::sugestoesDeMencao(u"@a"_s, 9, todos)) << "a cursor past the end";
}

TEST(RegrasDaSala, TaskTitlesFirstNamesAndClientIds) {
    EXPECT_EQ(sala_page::tituloDaTarefa(u"Comprar café\nAmanhã"_s), u"Comprar café"_s);
    EXPECT_EQ(sala_page::tituloDaTarefa(u"Sem quebra"_s), u"Sem quebra"_s);
    EXPECT_EQ(sala_page::tituloDaTarefa(QString()), QString());
    EXPECT_EQ(sala_page::primeiroNome(u"Ana Souza Lima"_s), u"Ana"_s);
    EXPECT_EQ(sala_page::primeiroNome(u"Bruno"_s), u"Bruno"_s);
    EXPECT_EQ(sala_page::reacoesRapidas(),
              (QStringList{u"👍"_s, u"\u2764\uFE0F"_s, u"😂"_s, u"😮"_s, u"✅"_s, u"🙏"_s}));
    // The clock stands still here: two ids of the same microsecond still differ, and keep
    // their order when sorted.
    relogio::RelogioManual::instalar();
    QStringList ids;
    for (int i = 0; i < 12; ++i)
        ids << SalaPage::_novoCid();
    QStringList ordenados = ids;
    ordenados.sort();
    EXPECT_EQ(ordenados, ids);
    ordenados.removeDuplicates();
    EXPECT_EQ(ordenados.size(), ids.size());
    relogio::RelogioManual::desinstalar();
}

// ---- A recorder that writes a small file where it is told

class GravadorFalso final : public GravadorDeAudio {
public:
    struct Registro {
        QStringList comecos;
        int paradas = 0;
        std::optional<QString> recusa;
        bool falharAoParar = false;
    };
    explicit GravadorFalso(std::shared_ptr<Registro> r) : _r(std::move(r)) {}
    std::optional<QString> comecar(const QString& caminho) override {
        if (_r->recusa) return _r->recusa;
        _r->comecos << caminho;
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly)) f.write("voz-gravada");
        _caminho = caminho;
        return std::nullopt;
    }
    QCoro::Task<QString> parar() override {
        ++_r->paradas;
        if (_r->falharAoParar) throw std::runtime_error("gravador");
        co_return std::exchange(_caminho, QString());
    }

private:
    std::shared_ptr<Registro> _r;
    QString _caminho;
};

// ---- The page against the stand-in

class ComposicaoDaSala : public NaContaDaEquipe {
public:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        aurora = equipeDaAnaEDoBruno(u"Aurora"_s);
        geral = conta.equipes.criarSala(aurora, Json{{"tipo", "canal"}, {"nome", "geral"}}, kAna);
        primeira = conta.equipes.mensagemNaSala(geral, kBruno, u"Bom dia"_s);
        SalaPage::pedidoDeDados().reset();
    }
    void TearDown() override {
        pagina.reset();
        SalaPage::pedidoDeDados().reset();
        NaContaDaEquipe::TearDown();
    }
    SalaPage& abrir(const QString& sala, bool microfone = true) {
        SalaPage::Servicos s;
        s.fazerGravador = [r = gravacoes] { return std::make_unique<GravadorFalso>(r); };
        s.microfonePermitido = [microfone] { return microfone; };
        s.emojiValido = [](const QString& e) { return emojis_mensagens::emojiDeReacaoMensagensValido(e); };
        pagina = std::make_unique<SalaPage>(sala, aurora, servicos::caixaDaEquipe(), std::move(s));
        pagina->aoAvisar = [this](const QString& t) { avisos << t; };
        pagina->textoDoCompositor = [this] { return compositor; };
        pagina->aoEsvaziarCompositor = [this] { compositor.clear(); };
        pagina->abrir();
        ate([&] { return pagina->carregada(); });
        return *pagina;
    }
    QList<Json> corpos(const QString& sub) const {
        QList<Json> r;
        for (const apoio::PedidoGravado& p : pedidosEm(u"/sala/"_s + geral + sub))
            if (p.metodo == "POST") r << json::tentarLer(p.corpo).value_or(Json());
        return r;
    }
    QList<Json> presencas() const { return corpos(u"/presenca"_s); }
    static QStringList chaves(const Json& j) {
        QStringList r;
        for (auto it = j.begin(); it != j.end(); ++it)
            r << QString::fromStdString(it.key());
        return r;
    }
    QString arquivo(const QString& nome, qint64 tamanho) {
        const QString caminho = QDir(pastaDeArquivos.path()).filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(tamanho, 'x'));
        return caminho;
    }

    QString aurora, geral, primeira;
    QString compositor;
    QStringList avisos;
    QTemporaryDir pastaDeArquivos;
    std::shared_ptr<GravadorFalso::Registro> gravacoes = std::make_shared<GravadorFalso::Registro>();
    std::unique_ptr<SalaPage> pagina;
};

TEST_F(ComposicaoDaSala, ASendCarriesItsKeysInOrderAndItsPlaceholderBecomesTheServersCopy) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    aguardar(p.adicionarArquivo({arquivo(u"plano.PDF"_s, 10), std::nullopt}));
    p.mencionar({kBruno, u"Bruno"_s});
    p.mencionar({kBruno, u"Bruno"_s});
    p.responderA(primeira);
    compositor = u"  Oi @Bruno  "_s;
    QList<MensagemDaSala> enviando;
    QObject::connect(&p, &SalaPage::mudou, [&] {
        for (const MensagemDaSala& m : p.pendentes())
            if (m.estado() == u"enviando") enviando << m;
    });
    aguardar(p.enviar(compositor));

    const QList<Json> enviados = corpos(u"/mensagens"_s);
    ASSERT_EQ(enviados.size(), 1);
    const Json& corpo = enviados[0];
    EXPECT_EQ(chaves(corpo), (QStringList{u"texto"_s, u"mencoes"_s, u"anexos"_s, u"responde_a"_s, u"cid"_s}));
    EXPECT_EQ(corpo["texto"], "Oi @Bruno");
    EXPECT_EQ(corpo["mencoes"], Json::array({json::js(kBruno)}));
    EXPECT_EQ(corpo["anexos"],
              Json::array({Json{{"nome", "plano.PDF"},
                                {"tipo", "application/pdf"},
                                {"base64", json::js(QString::fromLatin1(QByteArray(10, 'x').toBase64()))}}}));
    EXPECT_EQ(corpo["responde_a"], json::js(primeira));
    const QString cid = json::qs(corpo["cid"]);

    ASSERT_FALSE(enviando.isEmpty());
    const Json& copia = enviando.first().mapa;
    EXPECT_EQ(copia["id"], json::js(u"local-"_s + cid));
    EXPECT_EQ(copia["_local"], true);
    EXPECT_EQ(copia["autor_id"], json::js(kAna));
    EXPECT_EQ(copia["tipo"], "texto");
    EXPECT_EQ(copia["anexos"], Json::array({Json{{"nome", "plano.PDF"}, {"tipo", "application/pdf"}}}))
        << "the placeholder keeps no content";
    EXPECT_EQ(copia["responde_a"], json::js(primeira));
    EXPECT_FALSE(copia.contains("_corpo"));
    EXPECT_TRUE(compositor.isEmpty()) << "the composer is emptied by the send";
    EXPECT_TRUE(p.mencoes().isEmpty());
    EXPECT_TRUE(p.anexosNaFila().isEmpty());
    EXPECT_FALSE(p.respondeA());

    // The answer gives the placeholder the server's id, unless the poll already replaced it.
    if (p.pendentes().contains(cid)) {
        const MensagemDaSala m = p.pendentes().value(cid);
        EXPECT_EQ(m.estado(), u"enviado"_s);
        EXPECT_NE(m.id(), u"local-"_s + cid);
        EXPECT_FALSE(m.mapa.contains("_corpo"));
    }
    ate([&] { return p.pendentes().isEmpty(); });
    int vezes = 0;
    for (const MensagemDaSala& m : p.mensagensNaTela())
        vezes += m.cid() == cid;
    EXPECT_EQ(vezes, 1);

    // Without a reply target the key is absent; one attachment and no text send "".
    aguardar(p.adicionarArquivo({arquivo(u"a.txt"_s, 3), std::nullopt}));
    aguardar(p.enviar(u"   "_s));
    ASSERT_EQ(corpos(u"/mensagens"_s).size(), 2);
    EXPECT_EQ(chaves(corpos(u"/mensagens"_s)[1]),
              (QStringList{u"texto"_s, u"mencoes"_s, u"anexos"_s, u"cid"_s}));
    EXPECT_EQ(corpos(u"/mensagens"_s)[1]["texto"], "");
    // Blank text with nothing queued sends nothing and leaves the composer alone.
    compositor = u"   "_s;
    aguardar(p.enviar(compositor));
    EXPECT_EQ(compositor, u"   "_s);
    EXPECT_EQ(corpos(u"/mensagens"_s).size(), 2);
}

TEST_F(ComposicaoDaSala, AFailedSendShowsTheServersReasonAndKeepsTheBodyForTheSameClientId) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    conta.falhar("POST", u"/v1/zu/equipe/sala/"_s + geral + u"/mensagens"_s, {500});
    p.mencionar({kBruno, u"Bruno"_s});
    aguardar(p.enviar(u"Vai falhar"_s));
    ASSERT_EQ(p.pendentes().size(), 1);
    const MensagemDaSala falhou = p.pendentes().first();
    EXPECT_EQ(falhou.estado(), u"falhou"_s);
    EXPECT_EQ(falhou.mapa["_corpo"], corpos(u"/mensagens"_s).value(0));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_FALSE(avisos[0].isEmpty());
    EXPECT_EQ(p.tiqueDe(falhou), EstadoDoTique::falhou);
    aguardar(p.reenviar(falhou.cid()));
    ASSERT_EQ(corpos(u"/mensagens"_s).size(), 2);
    EXPECT_EQ(corpos(u"/mensagens"_s)[1], corpos(u"/mensagens"_s)[0]) << "the same body, the same cid";
    ate([&] { return p.pendentes().isEmpty(); });
}

TEST_F(ComposicaoDaSala, TheQueueTakesSixFilesOfAtMostFourMebibytesAndPastedImages) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    aguardar(p.adicionarArquivo({arquivo(u"exato.bin"_s, SalaPage::kMaiorAnexoNaFila), std::nullopt}));
    EXPECT_EQ(p.anexosNaFila().size(), 1);
    EXPECT_TRUE(avisos.isEmpty());
    aguardar(p.adicionarArquivo({arquivo(u"grande.bin"_s, SalaPage::kMaiorAnexoNaFila + 1), std::nullopt}));
    EXPECT_EQ(p.anexosNaFila().size(), 1);
    EXPECT_EQ(avisos, QStringList{u"Anexo grande demais (até 4 MB)."_s});
    aguardar(p.adicionarArquivo({QString(), QByteArray("\x89PNG", 4)}));
    ASSERT_EQ(p.anexosNaFila().size(), 2);
    EXPECT_EQ(p.anexosNaFila()[1]["nome"], "clipboard.png");
    EXPECT_EQ(p.anexosNaFila()[1]["tipo"], "image/png");
    aguardar(p.adicionarArquivo({QString(), QByteArray(SalaPage::kMaiorAnexoNaFila + 1, 'p')}));
    EXPECT_EQ(p.anexosNaFila().size(), 2) << "a pasted image past the cap is refused too";

    // A drop that would pass six queues none of its files; one that fits queues all.
    avisos.clear();
    aguardar(p.adicionarArquivo({arquivo(u"c.txt"_s, 1), std::nullopt}));
    aguardar(p.adicionarArquivo({arquivo(u"d.txt"_s, 1), std::nullopt}));
    aguardar(
        p.receberArquivos({{arquivo(u"e1"_s, 1), {}}, {arquivo(u"e2"_s, 1), {}}, {arquivo(u"e3"_s, 1), {}}}));
    EXPECT_EQ(p.anexosNaFila().size(), 4);
    EXPECT_EQ(avisos, QStringList{u"Máximo de 6 anexos em espera."_s});
    aguardar(p.receberArquivos({{arquivo(u"f1"_s, 1), {}}, {arquivo(u"f2"_s, 1), {}}}));
    ASSERT_EQ(p.anexosNaFila().size(), 6);
    EXPECT_EQ(p.anexosNaFila()[5]["nome"], "f2");
    aguardar(p.adicionarArquivo({arquivo(u"setimo.txt"_s, 1), std::nullopt}));
    EXPECT_EQ(p.anexosNaFila().size(), 6);
    EXPECT_EQ(avisos.last(), u"Máximo de 6 anexos em espera."_s);
    p.tirarAnexo(0);
    p.tirarAnexo(99);
    EXPECT_EQ(p.anexosNaFila().size(), 5);
}

TEST_F(ComposicaoDaSala, AFifoOrAFolderIsNotQueuedAndTheReadNeverWaitsForAWriter) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    const QString fifo = QDir(pastaDeArquivos.path()).filePath(u"cano"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    aguardar(p.adicionarArquivo({fifo, std::nullopt}));
    aguardar(p.adicionarArquivo({pastaDeArquivos.path(), std::nullopt}));
    aguardar(p.adicionarArquivo({QDir(pastaDeArquivos.path()).filePath(u"nao-existe"_s), std::nullopt}));
    EXPECT_TRUE(p.anexosNaFila().isEmpty());
    EXPECT_EQ(avisos.size(), 3) << "each refusal says why";
}

TEST_F(ComposicaoDaSala, AnAccountSwitchDuringTheReadQueuesNothingAndSaysNothing) {
    // The read runs on a worker; one that ends before the call returns (a busy machine can
    // let it) queues the file for the account still signed in, which is right but is not
    // this case: the page is opened again until the read is still under way.
    std::optional<QCoro::Task<>> lendo;
    SalaPage* aberta = nullptr;
    for (int tentativa = 0; tentativa < 50 && !lendo; ++tentativa) {
        entrar(kAna);
        SalaPage& q = abrir(geral);
        auto tarefa = q.adicionarArquivo({arquivo(u"x.txt"_s, 1000), std::nullopt});
        if (q.anexosNaFila().isEmpty()) {
            lendo.emplace(std::move(tarefa));
            aberta = &q;
        } else {
            aguardar(std::move(tarefa));
        }
    }
    ASSERT_TRUE(lendo) << "the read never stayed under way";
    SalaPage& p = *aberta;
    avisos.clear();
    entrar(kCarla);
    EXPECT_FALSE(p._vistaAtual());
    aguardar(std::move(*lendo));
    EXPECT_TRUE(p.anexosNaFila().isEmpty());
    EXPECT_TRUE(avisos.isEmpty());
    // A batch's check fails the same way.
    aguardar(p.receberArquivos({{arquivo(u"y.txt"_s, 1), {}}}));
    EXPECT_TRUE(p.anexosNaFila().isEmpty());
}

// A page that closes aborts its held read of the room: more pages opened and closed one after
// another than the team client keeps connections to one server still each load at once, though
// the server holds every read that waits for news (here for good: the manual clock stands still).
TEST_F(ComposicaoDaSala, AClosedPageLeavesNoHeldReadBehindSoPagesOpenedOneAfterAnotherAllLoad) {
    entrar(kAna);
    const auto leituras = [&] {
        qsizetype n = 0;
        for (const apoio::PedidoGravado& p : pedidosEm(u"/sala/"_s + geral))
            n += p.metodo == "GET";
        return n;
    };
    for (int vez = 0; vez < 10; ++vez) {
        const qsizetype antes = leituras();
        abrir(geral);
        ASSERT_TRUE(pagina->carregada()) << "page " << vez;
        // Loaded, and a read after the first one (held, unless news woke it) is under way.
        ate([&] { return leituras() >= antes + 2; });
        pagina.reset();
    }
}

// Notices given one right after another reach the room in the order they were given: the next
// one leaves only once the room answered the last, so an "off" never lands before the "on" it ends
// (two requests on two connections may arrive either way round).
TEST_F(ComposicaoDaSala, TypingNoticesReachTheRoomInTheOrderTheyWereGiven) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    apoio::Falha lenta;
    lenta.status = 0;
    lenta.atrasoMs = 1'500;
    conta.falharAssim("POST", u"/v1/zu/equipe/sala/"_s + geral + u"/presenca"_s, lenta);
    p.digitou(u"a"_s);
    p.digitou(u"   "_s);
    p.digitou(u"b"_s);
    ate([&] { return !presencas().isEmpty(); });
    // The room holds its answer to the first (until its clock moves on): nothing else has left
    // meanwhile.
    apoio::girarAte([] { return false; }, 300);
    EXPECT_EQ(presencas().size(), 1);
    avancar(1'500);
    ate([&] { return presencas().size() == 3; });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(presencas()[i].value("digitando", Json()), Json(i != 1)) << "notice " << i;
}

TEST_F(ComposicaoDaSala, TypingNoticesGoOnceEveryThreeSecondsAndOffAfterFourOrOnBlankText) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    const Json liga{{"digitando", true}, {"estado", "digitando"}};
    const Json desliga{{"digitando", false}, {"estado", "digitando"}};
    p.digitou(u"O"_s);
    ate([&] { return presencas().size() == 1; });
    EXPECT_EQ(presencas()[0], liga);
    // Ten seconds of keys, one every 500 ms: "on" again only after more than 3 s.
    for (int i = 0; i < 20; ++i) {
        avancar(500);
        p.digitou(u"Oi"_s + QString(i, u'i'));
    }
    ate([&] { return presencas().size() == 3; });
    girar();
    EXPECT_EQ(presencas().size(), 3) << "at 0, 3.5 and 7 s";
    avancar(3'999);
    girar();
    EXPECT_EQ(presencas().size(), 3);
    avancar(1);
    ate([&] { return presencas().size() == 4; });
    EXPECT_EQ(presencas()[3], desliga);
    EXPECT_FALSE(p.digitandoLigado());

    // Blank text turns it off at once; a send turns it off without a notice.
    p.digitou(u"a"_s);
    p.digitou(u"   "_s);
    ate([&] { return presencas().size() == 6; });
    EXPECT_EQ(presencas()[4], liga);
    EXPECT_EQ(presencas()[5], desliga);
    p.digitou(u"b"_s);
    ate([&] { return presencas().size() == 7; });
    aguardar(p.enviar(u"b"_s));
    avancar(5'000);
    p.digitou(u"c"_s);
    ate([&] { return presencas().size() == 8; });
    EXPECT_EQ(presencas()[7], liga) << "no \"off\" after the send, and the next key is heard at once";
}

TEST_F(ComposicaoDaSala, LeavingWhileTypingSaysTypingStoppedOnce) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    p.digitou(u"a"_s);
    p.fechar();
    p.fechar();
    pagina.reset();
    ate([&] { return presencas().size() == 2; });
    girar();
    EXPECT_EQ(presencas().size(), 2);
    EXPECT_EQ(presencas()[1]["digitando"], false);
}

TEST_F(ComposicaoDaSala, AVoiceNoteRepeatsItsNoticeAndGoesOutWithTheTextInOneMessage) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    compositor = u"ouça isto"_s;
    aguardar(p.audio());
    ASSERT_TRUE(p.gravando());
    ASSERT_EQ(gravacoes->comecos.size(), 1);
    const QString caminho = gravacoes->comecos[0];
    const QFileInfo info(caminho);
    EXPECT_TRUE(QFileInfo(caminho).fileName().startsWith(u"equipe-audio-"_s));
    EXPECT_TRUE(caminho.endsWith(u".m4a"_s));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(info.absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder of this user's own";
    EXPECT_NE(info.absolutePath(), u"/tmp"_s);
    ate([&] { return presencas().size() == 1; });
    EXPECT_EQ(presencas()[0], (Json{{"digitando", true}, {"estado", "gravando"}}));
    avancar(3'000);
    ate([&] { return presencas().size() == 2; });
    avancar(3'000);
    ate([&] { return presencas().size() == 3; });
    EXPECT_EQ(presencas()[2]["estado"], "gravando");

    aguardar(p.audio());
    EXPECT_FALSE(p.gravando());
    ate([&] { return corpos(u"/mensagens"_s).size() == 1; });
    const Json corpo = corpos(u"/mensagens"_s)[0];
    EXPECT_EQ(corpo["texto"], "ouça isto");
    ASSERT_EQ(corpo["anexos"].size(), 1u);
    EXPECT_EQ(corpo["anexos"][0]["nome"], json::js(info.fileName()));
    EXPECT_EQ(corpo["anexos"][0]["tipo"], "audio/mp4");
    EXPECT_EQ(QByteArray::fromBase64(json::qs(corpo["anexos"][0]["base64"]).toLatin1()), "voz-gravada");
    EXPECT_FALSE(QFile::exists(caminho)) << "the recording is deleted once queued";
    EXPECT_TRUE(compositor.isEmpty());
    // The notice that typing stopped is a request of its own: it may reach the server after the message.
    ate([&] { return presencas().size() == 4; });
    ASSERT_EQ(presencas().size(), 4);
    EXPECT_EQ(presencas()[3], (Json{{"digitando", false}, {"estado", "gravando"}}));
    avancar(10'000);
    girar();
    EXPECT_EQ(presencas().size(), 4) << "the pulse stopped with the recording";
}

TEST_F(ComposicaoDaSala, AVoiceNoteLeftRunningGoesOutAtTwoMinutesAndTheCancelSendsNothing) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    aguardar(p.audio());
    ASSERT_TRUE(p.gravando());
    avancar(SalaPage::kLimiteDaGravacaoMs - 1);
    girar();
    EXPECT_TRUE(p.gravando());
    avancar(1);
    ate([&] { return corpos(u"/mensagens"_s).size() == 1; });
    EXPECT_EQ(corpos(u"/mensagens"_s)[0]["texto"], "");
    EXPECT_FALSE(p.gravando());
    ate([&] { return !p.audioOcupado(); });

    aguardar(p.audio());
    const QString segundo = gravacoes->comecos.value(1);
    ASSERT_TRUE(QFile::exists(segundo));
    aguardar(p.audio(true));
    EXPECT_FALSE(p.gravando());
    EXPECT_FALSE(QFile::exists(segundo));
    avancar(SalaPage::kLimiteDaGravacaoMs);
    girar();
    EXPECT_EQ(corpos(u"/mensagens"_s).size(), 1);
}

TEST_F(ComposicaoDaSala, ARecordingThatCannotStartOrStopSaysWhyAndLeavesNoFile) {
    entrar(kAna);
    {
        SalaPage& p = abrir(geral, false);
        aguardar(p.audio());
        EXPECT_FALSE(p.gravando());
        EXPECT_EQ(avisos, QStringList{u"Preciso da permissão de microfone."_s});
        EXPECT_TRUE(gravacoes->comecos.isEmpty());
    }
    avisos.clear();
    SalaPage& p = abrir(geral);
    // A full queue: the voice note could not go out, so it does not start.
    for (int i = 0; i < 6; ++i)
        aguardar(p.adicionarArquivo({QString(), QByteArray("i")}));
    aguardar(p.audio());
    EXPECT_FALSE(p.gravando());
    EXPECT_EQ(avisos, QStringList{u"Máximo de 6 anexos em espera."_s});
    p.tirarAnexo(0);
    avisos.clear();

    gravacoes->recusa = u"Nenhum microfone encontrado neste computador."_s;
    aguardar(p.audio());
    EXPECT_FALSE(p.gravando());
    EXPECT_EQ(avisos, QStringList{u"Nenhum microfone encontrado neste computador."_s});
    gravacoes->recusa.reset();

    aguardar(p.audio());
    ASSERT_TRUE(p.gravando());
    const QString arquivo = p.arquivoDoAudio();
    gravacoes->falharAoParar = true;
    aguardar(p.audio());
    EXPECT_FALSE(p.gravando());
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(avisos.size(), 2);
    EXPECT_TRUE(corpos(u"/mensagens"_s).isEmpty());
}

TEST_F(ComposicaoDaSala, LeavingWhileRecordingDiscardsTheRecordingAndItsFile) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    aguardar(p.audio());
    const QString arquivo = p.arquivoDoAudio();
    ASSERT_TRUE(QFile::exists(arquivo));
    pagina.reset();
    ate([&] { return !QFile::exists(arquivo); });
    EXPECT_EQ(gravacoes->paradas, 1);
    avancar(SalaPage::kLimiteDaGravacaoMs);
    girar();
    EXPECT_TRUE(corpos(u"/mensagens"_s).isEmpty());
}

// ---- Reading the room

TEST_F(ComposicaoDaSala, MentionCandidatesAreTheAiAndTheOtherMembersButNeverOneself) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    ate([&] { return p.membrosDaEquipe().size() >= 0; });
    p.definirMembrosDaEquipe({Json{{"user_id", json::js(kAna)}, {"nome", "Ana Souza"}},
                              Json{{"user_id", json::js(kBruno)}, {"nome", "Bruno Lima"}}});
    EXPECT_EQ(p.candidatosDeMencao(),
              (QList<CandidatoDeMencao>{{u"ia"_s, u"IA da equipe"_s}, {kBruno, u"Bruno Lima"_s}}));
    p._aplicar(Json{{"sala", {{"tipo", "ia"}}}});
    EXPECT_EQ(p.candidatosDeMencao(), (QList<CandidatoDeMencao>{{kBruno, u"Bruno Lima"_s}}));
}

TEST_F(ComposicaoDaSala, TheHeaderTextsFollowWhoIsHereAndWhatTheRoomIs) {
    entrar(kCarla);
    SalaPage p(geral, aurora, servicos::caixaDaEquipe());
    const Json pessoas = Json::array({Json{{"id", json::js(kAna)}, {"nome", "Ana Souza"}},
                                      Json{{"id", json::js(kBruno)}, {"nome", "Bruno Lima"}},
                                      Json{{"id", json::js(kCarla)}, {"nome", "Carla"}}});
    const Json ana{{"user_id", json::js(kAna)}, {"nome", "Ana Souza"}};
    const Json bruno{{"user_id", json::js(kBruno)}, {"nome", "Bruno Lima"}};
    const auto com = [](Json p, std::initializer_list<std::pair<const char*, Json>> mais) {
        for (const auto& [k, v] : mais)
            p[k] = v;
        return p;
    };
    const Json iaPensando{{"id", "m9"}, {"tipo", "ia"}, {"estado", "pensando"}, {"texto", ""}, {"ordem", 9}};
    const Json iaEscrevendo{
        {"id", "m9"}, {"tipo", "ia"}, {"estado", "escrevendo"}, {"texto", "Vou"}, {"ordem", 9}};
    const struct {
        const char* nome;
        Json sala;
        Json presenca;
        Json mensagens;
        QString atividade;
        QString quem;
    } casos[] = {
        {"group",
         {{"tipo", "grupo"}, {"pessoas", pessoas}},
         Json::array(),
         Json::array(),
         {},
         u"Ana, Bruno, você"_s},
        {"group alone",
         {{"tipo", "grupo"}, {"pessoas", Json::array({pessoas[2]})}},
         Json::array(),
         Json::array(),
         {},
         {}},
        {"recording beats typing",
         {{"tipo", "grupo"}, {"pessoas", pessoas}},
         Json::array({com(ana, {{"digitando", true}, {"estado", "gravando"}}),
                      com(bruno, {{"digitando", true}, {"estado", "digitando"}})}),
         Json::array(),
         u"Ana gravando áudio…"_s,
         u"Ana gravando áudio…"_s},
        {"typing",
         {{"tipo", "canal"}},
         Json::array({com(bruno, {{"digitando", true}})}),
         Json::array(),
         u"Bruno digitando…"_s,
         u"Bruno digitando…"_s},
        {"ai thinking while Bruno types",
         {{"tipo", "canal"}},
         Json::array({com(bruno, {{"digitando", true}})}),
         Json::array({iaPensando}),
         u"IA pensando…"_s,
         u"IA pensando…"_s},
        {"ai writing",
         {{"tipo", "canal"}},
         Json::array(),
         Json::array({iaEscrevendo}),
         u"IA escrevendo…"_s,
         u"IA escrevendo…"_s},
        {"ai typing in presence",
         {{"tipo", "canal"}},
         Json::array({Json{{"id", "ia"}, {"digitando", true}}}),
         Json::array(),
         u"IA pensando…"_s,
         u"IA pensando…"_s},
        {"my own typing is no activity but is who is here",
         {{"tipo", "canal"}},
         Json::array({Json{{"user_id", json::js(kCarla)}, {"nome", "Carla"}, {"digitando", true}}}),
         Json::array(),
         {},
         u"Carla digitando…"_s},
        {"direct without contact", {{"tipo", "direta"}}, Json::array(), Json::array(), {}, {}},
        {"direct online",
         {{"tipo", "direta"}, {"contato", {{"id", json::js(kAna)}, {"online", true}}}},
         Json::array(),
         Json::array(),
         {},
         u"online"_s},
        {"direct seeing",
         {{"tipo", "direta"}, {"contato", {{"id", json::js(kAna)}}}},
         Json::array({com(ana, {{"vendo", true}})}),
         Json::array(),
         {},
         u"online"_s},
        {"direct never seen",
         {{"tipo", "direta"}, {"contato", {{"id", json::js(kAna)}, {"visto_em", 0}}}},
         Json::array(),
         Json::array(),
         {},
         {}},
        {"direct seen",
         {{"tipo", "direta"}, {"contato", {{"id", json::js(kAna)}, {"visto_em", 1234.9}}}},
         Json::array(),
         Json::array(),
         {},
         u"visto 1234"_s},
        {"seeing now",
         {{"tipo", "canal"}},
         Json::array({com(ana, {{"vendo", true}}), com(bruno, {{"vendo", true}})}),
         Json::array(),
         {},
         u"Ana, Bruno vendo agora"_s},
        {"personal room",
         {{"tipo", "canal"}, {"pessoal", true}, {"pessoas", pessoas}},
         Json::array(),
         Json::array(),
         {},
         u"Ana, Bruno, você"_s},
    };
    const auto visto = [](qint64 s) -> QString { return u"visto "_s + QString::number(s); };
    for (const auto& c : casos) {
        p._aplicar(
            Json{{"sala", c.sala}, {"presenca", c.presenca}, {"mensagens", c.mensagens}, {"completo", true}});
        EXPECT_EQ(p.atividadeAoVivo(), c.atividade) << c.nome;
        EXPECT_EQ(p.quemEsta(visto), c.quem) << c.nome;
    }
    const struct {
        Json sala;
        QString info;
    } canais[] = {
        {{{"tipo", "canal"}, {"nome", "# #geral"}, {"total_pessoas", 5}}, u"5 Membros"_s},
        {{{"tipo", "canal"}, {"total_pessoas", 5}, {"descricao", "  Avisos "}}, u"5 Membros · Avisos"_s},
        {{{"tipo", "canal"}, {"descricao", "Avisos"}}, u"Avisos"_s},
        {{{"tipo", "canal"}, {"total_pessoas", "5"}}, QString()},
    };
    for (const auto& c : canais) {
        p._aplicar(Json{{"sala", c.sala}, {"completo", true}});
        EXPECT_EQ(p.infoDoCanal(), c.info) << json::compacto(c.sala);
    }
}

TEST_F(ComposicaoDaSala, ReadersOfTheNewestOwnMessageAndItsTick) {
    entrar(kAna);
    SalaPage p(geral, aurora, servicos::caixaDaEquipe());
    const QString carlaFora = u"fora0000000000000000000000000004"_s;
    p.definirMembrosDaEquipe({Json{{"user_id", json::js(kCarla)}, {"nome", "Carla"}}});
    const auto minha = [&](const char* id, int ordem) {
        return Json{{"id", id}, {"autor_id", json::js(kAna)}, {"ordem", ordem}, {"texto", "x"}};
    };
    p._aplicar(Json{
        {"sala",
         {{"tipo", "grupo"},
          {"membros",
           Json::array({json::js(kAna), json::js(kBruno), json::js(kCarla), "ia", json::js(carlaFora)})},
          {"pessoas", Json::array({Json{{"id", json::js(kBruno)}, {"nome", "Bruno"}}})}}},
        {"mensagens", Json::array({minha("m1", 1), minha("m2", 2)})},
        {"leituras",
         {{kBruno.toStdString(), {{"vista", 2}, {"vista_em", 50}, {"entregue", 2}, {"entregue_em", 40}}}}},
        {"vistas", {{kCarla.toStdString(), 1}, {carlaFora.toStdString(), 9}}},
        {"completo", true}});
    EXPECT_EQ(p.outros(), (QStringList{kBruno, kCarla, carlaFora}));
    QStringList leitores;
    for (const Json& l : p.leitoresDaUltimaMinha())
        leitores << json::qs(l["id"]);
    EXPECT_EQ(leitores, QStringList{kBruno}) << "Carla saw only up to 1; the stranger is nobody we know";
    EXPECT_EQ(p.pessoa(kCarla), (Json{{"id", json::js(kCarla)}, {"nome", "Carla"}}));
    EXPECT_FALSE(p.pessoa(carlaFora));

    const QList<LeituraDeMembro> lido = p.lidoPor(MensagemDaSala{minha("m2", 2)});
    ASSERT_EQ(lido.size(), 3);
    EXPECT_EQ(lido[0].nome, u"Bruno"_s);
    EXPECT_EQ(lido[0].lidaEm, 50);
    EXPECT_EQ(lido[0].entregueEm, 40);
    EXPECT_EQ(lido[1].lidaEm, 0) << "the read-by list takes only the read marks";
    EXPECT_EQ(lido[2].nome, u"Alguém"_s);

    EXPECT_EQ(p.tiqueDe(MensagemDaSala{minha("m2", 2)}), EstadoDoTique::enviado);
    EXPECT_EQ(p.tiqueDe(MensagemDaSala{Json{{"_local", true}, {"estado", "enviado"}}}),
              EstadoDoTique::enviado);
    EXPECT_EQ(p.tiqueDe(MensagemDaSala{Json{{"_local", true}, {"estado", "enviando"}}}),
              EstadoDoTique::enviando);
}

TEST_F(ComposicaoDaSala, PinnedMessagesAndQueuedCopiesOnScreen) {
    entrar(kAna);
    SalaPage p(geral, aurora, servicos::caixaDaEquipe());
    const auto msg = [](const char* id, int ordem, bool fixa, bool apagada = false) {
        return Json{
            {"id", id}, {"ordem", ordem}, {"texto", id}, {"extra", {{"fixada", fixa}}}, {"apagada", apagada}};
    };
    p._aplicar(
        Json{{"sala", {{"tipo", "canal"}}},
             {"mensagens",
              Json::array({msg("c", 3, true), msg("a", 1, true), msg("b", 2, false), msg("d", 4, true, true),
                           Json{{"id", "local-q"}, {"ordem", 5}, {"estado", "na_fila"}}})},
             {"completo", true}});
    QStringList fixas;
    for (const MensagemDaSala& m : p.fixadas())
        fixas << m.id();
    EXPECT_EQ(fixas, (QStringList{u"a"_s, u"c"_s})) << "in order; a deleted one is not pinned";
}

TEST_F(ComposicaoDaSala, TheMessageMenuDependsOnWhoWroteItAndWhatTheRoomAllows) {
    entrar(kAna);
    SalaPage p(geral, aurora, servicos::caixaDaEquipe());
    const auto menu = [&](const Json& sala, const Json& m) {
        p._aplicar(Json{{"sala", sala},
                        {"recursos_mensagens", sala.value("recursos", Json::array())},
                        {"completo", true}});
        QStringList r;
        for (const auto& secao : p.menuDaMensagem(MensagemDaSala{m})) {
            QStringList s;
            for (const OpcaoDaMensagem& o : secao)
                s << o.valor + (o.perigo ? u"!"_s : QString());
            r << s.join(u',');
        }
        return r;
    };
    const Json membros = Json::array({json::js(kAna), json::js(kBruno)});
    const Json minhaApagada{{"id", "m1"}, {"autor_id", json::js(kAna)}, {"apagada", true}};
    const Json doBruno{{"id", "m2"}, {"autor_id", json::js(kBruno)}, {"autor_nome", "Bruno"}};
    const Json daIa{{"id", "m3"}, {"autor_id", "ia"}};
    const QString reagir =
        u"reacao-completa,reagir:👍,reagir:\u2764\uFE0F,reagir:😂,reagir:😮,reagir:✅,reagir:🙏"_s;
    EXPECT_EQ(menu({{"membros", membros}, {"meu_papel", "membro"}, {"recursos", {"encaminhar", "fixar"}}},
                   minhaApagada),
              (QStringList{u"responder,info,copiar,tarefa"_s, QString(), u"apagar!"_s}));
    EXPECT_EQ(
        menu({{"membros", membros}, {"meu_papel", "admin"}, {"recursos", {"encaminhar", "fixar"}}}, doBruno),
        (QStringList{u"responder,copiar,encaminhar,fixar,tarefa"_s, reagir,
                     u"denunciar,bloquear!,apagar!"_s}));
    EXPECT_EQ(menu({{"membros", membros}, {"meu_papel", "membro"}}, daIa),
              (QStringList{u"responder,copiar,tarefa"_s, reagir, QString()}));
    EXPECT_EQ(menu({{"membros", Json::array({json::js(kAna)})}, {"meu_papel", "dono"}},
                   Json{{"id", "m4"}, {"autor_id", json::js(kAna)}}),
              (QStringList{u"responder,copiar,tarefa"_s, reagir, u"apagar!"_s}))
        << "alone in the room: nobody to have read it";

    const auto rotulos = p.menuDaMensagem(MensagemDaSala{doBruno});
    EXPECT_EQ(rotulos[2][1].rotulo, u"Bloquear Bruno"_s);
    EXPECT_EQ(rotulos[1][2].identidade, u"equipe-reagir-\u2764\uFE0F"_s);
    p._aplicar(Json{{"sala", {{"membros", membros}}}, {"recursos_mensagens", {"fixar"}}, {"completo", true}});
    Json fixada = doBruno;
    fixada["extra"] = {{"fixada", true}};
    EXPECT_EQ(p.menuDaMensagem(MensagemDaSala{fixada})[0][2].rotulo, u"Desafixar mensagem"_s);
}

TEST_F(ComposicaoDaSala, MessageActionsSendTheirRequestsAndABlockRereadsTheRoomFromItsStart) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    ate([&] { return pedidosEm(u"/sala/"_s + geral).size() >= 2; });
    const MensagemDaSala bomDia = p.mensagens().value(primeira);
    ASSERT_EQ(bomDia.texto(), u"Bom dia"_s);

    Json cafe = bomDia.mapa;
    cafe["texto"] = "Comprar café\nAmanhã";
    aguardar(p.criarTarefa(MensagemDaSala{cafe}));
    const QList<apoio::PedidoGravado> tarefas = pedidosEm(u"/"_s + aurora + u"/tarefas"_s);
    ASSERT_EQ(tarefas.size(), 1);
    EXPECT_EQ(tarefas[0].metodo, "POST");
    EXPECT_EQ(json::tentarLer(tarefas[0].corpo).value_or(Json()),
              (Json{{"titulo", "Comprar café"},
                    {"sala_id", json::js(geral)},
                    {"mensagem_id", json::js(primeira)}}));
    EXPECT_EQ(avisos.value(0), u"Tarefa criada."_s);

    aguardar(p.fixar(bomDia));
    const QList<apoio::PedidoGravado> fixar = pedidosEm(u"/mensagem/"_s + primeira + u"/fixar"_s);
    ASSERT_EQ(fixar.size(), 1);
    EXPECT_EQ(json::tentarLer(fixar[0].corpo).value_or(Json()), (Json{{"fixada", true}}));

    aguardar(p.denunciar(bomDia, u"Spam"_s));
    const QList<apoio::PedidoGravado> denuncias = pedidosEm(u"/mensagem/"_s + primeira + u"/denunciar"_s);
    ASSERT_EQ(denuncias.size(), 1);
    EXPECT_EQ(json::tentarLer(denuncias[0].corpo).value_or(Json()), (Json{{"motivo", "Spam"}}));
    EXPECT_EQ(avisos.value(1), u"Denúncia enviada ao dono da equipe. Obrigado por avisar."_s);

    // The loop waits out a failure, so no answer under way can bring the sequence back.
    conta.falhar("GET", u"/v1/zu/equipe/sala/"_s + geral, {500});
    conta.equipes.mensagemNaSala(geral, kAna, u"acorda o laço"_s);
    ate([&] { return p.esperandoParaTeste(); });
    ASSERT_GT(p.seq(), 0);
    aguardar(p.bloquear(bomDia));
    const QList<apoio::PedidoGravado> bloqueio = pedidosEm(u"/bloqueio"_s);
    ASSERT_EQ(bloqueio.size(), 1);
    EXPECT_EQ(json::tentarLer(bloqueio[0].corpo).value_or(Json()),
              (Json{{"user_id", json::js(kBruno)}, {"bloquear", true}}));
    EXPECT_EQ(p.seq(), 0);
    EXPECT_EQ(avisos.value(2), u"Pessoa bloqueada."_s);
    const qsizetype antes = pedidosEm(u"/sala/"_s + geral).size();
    avancar(2'000);
    ate([&] { return pedidosEm(u"/sala/"_s + geral).size() > antes; });
    const apoio::PedidoGravado seguinte = pedidosEm(u"/sala/"_s + geral)[antes];
    EXPECT_EQ(QUrlQuery(seguinte.consulta).queryItemValue(u"desde"_s), u"0"_s);

    aguardar(p.apagarParaTodos(MensagemDaSala{Json{{"id", json::js(primeira)}}}));
    const QList<apoio::PedidoGravado> apagar = pedidosEm(u"/mensagem/"_s + primeira);
    ASSERT_EQ(apagar.size(), 1);
    EXPECT_EQ(apagar[0].metodo, "DELETE");
    EXPECT_TRUE(apagar[0].corpo.isEmpty());

    // Forwarding: the team's other rooms that are not AI rooms, then the message with a client id.
    const QString outra = conta.equipes.criarSala(aurora, Json{{"tipo", "canal"}, {"nome", "avisos"}}, kAna);
    conta.equipes.criarSala(aurora, Json{{"tipo", "ia"}, {"nome", "IA"}}, kAna);
    QStringList destinos;
    for (const Json& s : aguardar(p.salasParaEncaminhar()))
        destinos << json::qs(s["id"]);
    EXPECT_EQ(destinos, QStringList{outra});
    aguardar(p.encaminhar(bomDia, outra));
    const QList<apoio::PedidoGravado> enc = pedidosEm(u"/mensagem/"_s + primeira + u"/encaminhar"_s);
    ASSERT_EQ(enc.size(), 1);
    const Json corpoEnc = json::tentarLer(enc[0].corpo).value_or(Json());
    EXPECT_EQ(corpoEnc["destino"], json::js(outra));
    EXPECT_FALSE(json::qs(corpoEnc["cid"]).isEmpty());

    // A failure reaches the caller as the server said it.
    EXPECT_THROW(aguardar(p.fixar(MensagemDaSala{Json{{"id", "naoexiste"}}})), std::exception);
}

TEST_F(ComposicaoDaSala, OneReactionRequestAtATimeAndOnlyEmojiTheRoomKnows) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    const MensagemDaSala m = p.mensagens().value(primeira);
    const QString caminho = u"/mensagem/"_s + primeira + u"/reacao"_s;
    // Two quick taps: the second comes while the first is under way.
    auto primeiro = p.reagir(m, u"👍"_s);
    EXPECT_TRUE(p.reagindo());
    EXPECT_FALSE(aguardar(p.reagir(m, u"👍"_s)));
    EXPECT_TRUE(aguardar(std::move(primeiro)));
    EXPECT_FALSE(p.reagindo());
    ASSERT_EQ(pedidosEm(caminho).size(), 1);
    EXPECT_EQ(json::tentarLer(pedidosEm(caminho)[0].corpo).value_or(Json()), (Json{{"emoji", "👍"}}));

    EXPECT_FALSE(aguardar(p.reagir(m, u"🦖"_s))) << "outside the panel's table and not on the message";
    Json com = m.mapa;
    com["reacoes"] = {{"🦖", Json::array({json::js(kBruno)})}};
    EXPECT_TRUE(aguardar(p.reagir(MensagemDaSala{com}, u"🦖"_s)));
    Json apagada = m.mapa;
    apagada["apagada"] = true;
    EXPECT_FALSE(aguardar(p.reagir(MensagemDaSala{apagada}, u"👍"_s)));
    EXPECT_FALSE(aguardar(p.reagir(MensagemDaSala{Json{{"id", "local-x"}, {"_local", true}}}, u"👍"_s)));
    EXPECT_FALSE(aguardar(p.reagir(m, QString())));
    EXPECT_EQ(pedidosEm(caminho).size(), 2);

    conta.falhar("POST", u"/v1/zu/equipe"_s + caminho, {500});
    EXPECT_TRUE(aguardar(p.reagir(m, u"🙏"_s)));
    EXPECT_FALSE(p.reagindo()) << "cleared whatever the outcome";
    EXPECT_EQ(avisos.size(), 1);
}

TEST_F(ComposicaoDaSala, ThePausedRoomsCloudSwitchAndItsFailure) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    aguardar(p.configurar(Json{{"onde", "nuvem"}, {"retomar", true}}));
    const QList<apoio::PedidoGravado> mudancas = pedidosEm(u"/sala/"_s + geral);
    bool achou = false;
    for (const apoio::PedidoGravado& x : mudancas)
        if (x.metodo == "PATCH") {
            achou = true;
            EXPECT_EQ(json::tentarLer(x.corpo).value_or(Json()),
                      (Json{{"onde", "nuvem"}, {"retomar", true}}));
        }
    EXPECT_TRUE(achou);
    EXPECT_TRUE(avisos.isEmpty());
    entrar(kBruno);
    SalaPage& doBruno = abrir(geral);
    aguardar(doBruno.configurar(Json{{"onde", "nuvem"}, {"retomar", true}}));
    EXPECT_EQ(avisos, QStringList{u"Só quem é dono da conversa muda os ajustes dela."_s});
}

} // namespace
