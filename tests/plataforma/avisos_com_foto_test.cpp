/*
 * Drives picture notices from request to click against a fake notification service on a private
 * bus. Requests enter through a method channel, and the service logs what was delivered and what
 * was closed. A click made on the service travels back through the same channel to the handler set
 * in SetUp, which collects it in abertos. Clicks arrive asynchronously, so a test spins the event
 * loop until one shows up; to prove that a click was ignored, it sends a plain notice's click
 * afterwards and waits for that one.
 */
#include "plataforma/avisos_com_foto.h"

#include "apoio/avisos_com_foto_de_teste.h"
#include "apoio/barramento_privado.h"
#include "apoio/servico_de_avisos_falso.h"
#include "apoio/tarefa.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/notificacoes_freedesktop.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AvisosComFotoTest : public apoio::ComAvisosNoBarramento {
protected:
    void SetUp() override {
        ComAvisosNoBarramento::SetUp();
        QImage img(128, 128, QImage::Format_ARGB32);
        img.fill(Qt::blue);
        imagem = pasta.filePath(u"avatar.png"_qs);
        ASSERT_TRUE(img.save(imagem));
        // Stands in for the app's side of the channel: it keeps the method name with the
        // arguments, so a test can compare the whole call, and answers null.
        canal().definirManipuladorDoApp([this](QString metodo, Json a) -> QCoro::Task<Json> {
            abertos << Json{{"m", json::utf8(metodo)}, {"a", a}};
            co_return Json();
        });
    }
    static CanalDeMetodos& canal() { return CanalDeMetodos::de(u"lumora/avisos_com_foto"_qs); }
    Json pedido(int id, const QString& marca) const {
        return {{"id", id},      {"marca", json::js(marca)},   {"titulo", "Ana"},
                {"texto", "Oi"}, {"imagem", json::js(imagem)}, {"xml", "<toast/>"}};
    }
    // Blocks until the channel's task ends, so the answer is complete on return. The null default
    // serves methods without arguments, such as limparConta.
    Json invocar(const QString& metodo, const Json& a = nullptr) {
        return apoio::aguardar(canal().invocar(metodo, a));
    }
    // The type is tested before the conversion, so an answer that is not a boolean counts as not
    // shown.
    bool mostrar(const Json& p) {
        const Json r = invocar(u"mostrar"_qs, p);
        return r.is_boolean() && r.get<bool>();
    }
    // The file is closed when f goes out of scope, so its content is written out before the caller
    // uses the returned full path.
    QString arquivo(const QString& nome, const QByteArray& conteudo) const {
        QFile f(pasta.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return f.fileName();
    }

    QTemporaryDir pasta;
    QString imagem;
    QList<Json> abertos;
    // Exactly 36 characters long; the refusal cases cut it to 35 or extend it to 37 and rely on
    // that length.
    const QString marca = u"0f8fad5b-d9cb-469f-a165-70867728950e"_qs;
};

} // namespace

TEST_F(AvisosComFotoTest, DeliversTheNoticeWithItsPictureAndReportsTheClickBack) {
    ASSERT_TRUE(mostrar(pedido(5001, marca)));
    ASSERT_EQ(servico.avisos.size(), 1);
    EXPECT_EQ(servico.avisos[0].titulo, u"Ana");
    EXPECT_EQ(servico.avisos[0].corpo, u"Oi");
    EXPECT_EQ(servico.avisos[0].dicas.value(u"image-path"_qs).toString(), imagem);
    // Without a second argument this is a click on the notice itself; passing a button's name
    // presses that button instead.
    servico.acionar(servico.avisos[0].id);
    ASSERT_TRUE(apoio::girarAte([&] { return abertos.size() == 1; }));
    EXPECT_EQ(json::compacto(abertos[0]),
              R"({"m":"abrir","a":{"id":5001,"marca":"0f8fad5b-d9cb-469f-a165-70867728950e"}})");

    // A new notice of the same id replaces the delivered one: one stays, the second.
    const QString outra = u"7c9e6679-7425-40de-944b-e07fc1f90ae7"_qs;
    ASSERT_TRUE(mostrar(pedido(5001, outra)));
    // The service's log keeps closed notices, so index 0 is still the first one and index 1 its
    // replacement. Both were asked for with id 5001, but they have different ids on the service.
    EXPECT_EQ(servico.fechados, QList<uint>{servico.avisos[0].id});
    ASSERT_EQ(servico.abertos().size(), 1);
    EXPECT_EQ(servico.abertos()[0].id, servico.avisos[1].id);
    servico.acionar(servico.avisos[1].id);
    ASSERT_TRUE(apoio::girarAte([&] { return abertos.size() == 2; }));
    EXPECT_EQ(json::qs(abertos[1]["a"]["marca"]), outra);

    // Null means the request was carried out, while false means it was refused.
    EXPECT_EQ(invocar(u"limpar"_qs, 5001), Json());
    EXPECT_TRUE(servico.abertos().isEmpty());
}

TEST_F(AvisosComFotoTest, RefusedArgumentsAnswerFalseAndLeaveTheEarlierNoticeInPlace) {
    ASSERT_TRUE(mostrar(pedido(9, marca)));
    const uint anterior = servico.avisos[0].id;

    const QString texto = arquivo(u"nao-e-foto.png"_qs, "isto não é uma imagem");
    QByteArray png;
    {
        QFile f(imagem);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        png = f.readAll();
    }
    // A PNG's signature and header chunk take 33 bytes, so 40 bytes still announce a 128 by 128
    // picture but hold no pixel data. Reading only the header would accept this file.
    const QString cortada = arquivo(u"cortada.png"_qs, png.left(40));
    struct Caso {
        const char* nome;
        Json pedido;
    };
    // Builds a valid request with one entry changed, or removed when the value is null. It keeps
    // id 9, the id already on screen, so a request wrongly accepted would disturb the earlier
    // notice.
    auto com = [&](const char* chave, Json valor) {
        Json p = pedido(9, marca);
        if (valor.is_null())
            p.erase(chave);
        else
            p[chave] = valor;
        return p;
    };
    // Each case breaks one thing only. The braces case keeps the length at 36 (1 + 34 + 1), so a
    // length check alone would let it through.
    const QList<Caso> casos = {
        {"mark of 35 characters", com("marca", json::js(marca.left(35)))},
        {"mark of 37 characters", com("marca", json::js(marca + u"0"))},
        {"36 characters that are not a UUID", com("marca", json::js(QString(36, u'x')))},
        {"UUID with braces inside 36", com("marca", json::js(u"{" + marca.mid(1, 34) + u"}"))},
        {"no mark", com("marca", nullptr)},
        {"id as text", com("id", "9")},
        {"id with a fraction", com("id", 9.5)},
        {"relative picture path", com("imagem", "avatar.png")},
        {"missing picture", com("imagem", json::js(pasta.filePath(u"nao-existe.png"_qs)))},
        {"a text file named .png", com("imagem", json::js(texto))},
        {"a truncated picture", com("imagem", json::js(cortada))},
        {"a folder", com("imagem", json::js(pasta.path()))},
        {"not a map", Json(9)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(invocar(u"mostrar"_qs, c.pedido), Json(false));
    }
    // The log still holds one notice and no closing, so a refusal happens before anything is sent
    // or replaced.
    EXPECT_EQ(servico.avisos.size(), 1);
    EXPECT_TRUE(servico.fechados.isEmpty());
    ASSERT_EQ(servico.abertos().size(), 1);
    EXPECT_EQ(servico.abertos()[0].id, anterior);
}

TEST_F(AvisosComFotoTest, MissingTitleAndTextAndAMarkupReadingServer) {
    // The capability is added before the server changes, so that it is there when the new server
    // is asked what it can do.
    servico.capacidades << u"body-markup"_qs;
    servico.trocarDeServidor();
    Json p = pedido(1, marca);
    p.erase("titulo");
    p.erase("texto");
    ASSERT_TRUE(mostrar(p));
    // A missing title falls back to the app's name, while a missing text leaves the body empty;
    // neither refuses the request.
    EXPECT_EQ(servico.avisos[0].titulo, u"Lumora");
    EXPECT_EQ(servico.avisos[0].corpo, u"");

    // Someone's message is text, never markup; the picture travels only as the hint.
    p = pedido(2, marca);
    p["texto"] = "<b>oi</b> <img src=\"x\">";
    ASSERT_TRUE(mostrar(p));
    EXPECT_EQ(servico.avisos[1].corpo, u"&lt;b&gt;oi&lt;/b&gt; &lt;img src=&quot;x&quot;&gt;");
    EXPECT_FALSE(servico.avisos[1].corpo.contains(imagem));
    EXPECT_EQ(servico.avisos[1].dicas.value(u"image-path"_qs).toString(), imagem);
}

TEST_F(AvisosComFotoTest, ClearingTakesBareIdsAndTheAccountClearingTakesEverything) {
    ASSERT_TRUE(mostrar(pedido(1, marca)));
    // An object holding the id, the id as text and an unknown method are all refused, and the
    // notice stays.
    EXPECT_EQ(invocar(u"limpar"_qs, Json{{"id", 1}}), Json(false));
    EXPECT_EQ(invocar(u"limpar"_qs, "1"), Json(false));
    EXPECT_EQ(invocar(u"outraCoisa"_qs, 1), Json(false));
    EXPECT_EQ(servico.abertos().size(), 1);
    EXPECT_EQ(invocar(u"limpar"_qs, 2), Json()); // an id with nothing shown
    EXPECT_EQ(servico.abertos().size(), 1);

    // A plain notification of the app goes too.
    plataforma::AvisoSimples simples(u"Atualização"_qs, u"Versão nova"_qs);
    int cliquesSimples = 0;
    QObject::connect(&simples, &plataforma::AvisoSimples::clicado, [&] { ++cliquesSimples; });
    apoio::aguardar(simples.mostrar());
    ASSERT_TRUE(mostrar(pedido(2, marca)));
    // Open now are picture notice 1, the plain one and picture notice 2, logged in that order;
    // index 2 below is therefore the second picture notice.
    EXPECT_EQ(servico.abertos().size(), 3);
    EXPECT_EQ(invocar(u"limparConta"_qs), Json());
    EXPECT_TRUE(servico.abertos().isEmpty());
    // Nothing of the cleared notices is remembered: a late click asks for nothing. The
    // plain notice's click, sent after it, arrives after it.
    servico.acionar(servico.avisos[2].id);
    // The plain notice still has its service id after the clearing and still reports a click,
    // which is what lets it mark the arrival here.
    servico.acionar(*simples.idNoServico());
    ASSERT_TRUE(apoio::girarAte([&] { return cliquesSimples == 1; }));
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(AvisosComFotoTest, ClicksOnOtherNotificationsReachTheirOwnHandler) {
    plataforma::AvisoSimples simples(u"Atualização"_qs, u"Versão nova"_qs);
    int cliquesSimples = 0;
    QObject::connect(&simples, &plataforma::AvisoSimples::clicado, [&] { ++cliquesSimples; });
    apoio::aguardar(simples.mostrar());
    ASSERT_TRUE(mostrar(pedido(3, marca)));
    // The service id is read only after mostrar has been awaited, since it is dereferenced without
    // a check.
    const uint idSimples = *simples.idNoServico();
    const uint idFoto = servico.avisos.last().id;

    servico.acionar(idSimples);
    ASSERT_TRUE(apoio::girarAte([&] { return cliquesSimples == 1; }));
    servico.acionar(idFoto);
    ASSERT_TRUE(apoio::girarAte([&] { return abertos.size() == 1; }));
    EXPECT_EQ(cliquesSimples, 1);
    EXPECT_EQ(json::compacto(abertos[0]["a"]), R"({"id":3,"marca":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
    // A button of a notice is not a click on it (the plain click after it marks its arrival).
    servico.acionar(idFoto, u"botao-0"_qs);
    // Once this second plain click is counted, the button press sent before it has been handled
    // too, so the unchanged size below is conclusive.
    servico.acionar(idSimples);
    ASSERT_TRUE(apoio::girarAte([&] { return cliquesSimples == 2; }));
    EXPECT_EQ(abertos.size(), 1);
}

// The root makes them again for the next case. The one let go of follows the desktop no more: a
// click on what it delivered reaches nobody, even while its handler still serves the channel;
// the new one, once registered, knows none of the old notices and delivers its own.
TEST_F(AvisosComFotoTest, MadeAgainTheOldOnesNoticesReachNobody) {
    ASSERT_TRUE(mostrar(pedido(6001, marca)));
    const uint antigo = servico.avisos[0].id;
    // From here until registrarAvisosComFoto the channel is still served by the old handler, and
    // that is the state in which the click on the old notice is tried.
    apoio::refazerAvisosComFoto();
    servico.acionar(antigo);
    plataforma::AvisoSimples simples(u"Atualização"_qs, u"Versão nova"_qs); // marks the click's arrival
    int cliquesSimples = 0;
    QObject::connect(&simples, &plataforma::AvisoSimples::clicado, [&] { ++cliquesSimples; });
    apoio::aguardar(simples.mostrar());
    servico.acionar(*simples.idNoServico());
    ASSERT_TRUE(apoio::girarAte([&] { return cliquesSimples == 1; }));
    EXPECT_TRUE(abertos.isEmpty());

    apoio::registrarAvisosComFoto();
    // To the new object 6001 is an id with nothing shown: the answer is null, and the old notice
    // is not closed on the service.
    EXPECT_EQ(invocar(u"limpar"_qs, 6001), Json());
    EXPECT_FALSE(servico.fechados.contains(antigo));
    ASSERT_TRUE(mostrar(pedido(6002, marca)));
    // The log also holds the old notice and the plain one, so the new notice is taken from its
    // end.
    servico.acionar(servico.avisos.last().id);
    ASSERT_TRUE(apoio::girarAte([&] { return abertos.size() == 1; }));
    EXPECT_EQ(json::compacto(abertos[0]["a"]), R"({"id":6002,"marca":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
}
