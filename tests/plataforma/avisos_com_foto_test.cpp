#include "plataforma/avisos_com_foto.h"

#include "apoio/barramento_privado.h"
#include "apoio/servico_de_avisos_falso.h"
#include "apoio/tarefa.h"
#include "plataforma/canal_de_metodos.h"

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
    bool mostrar(const Json& p) {
        const Json r = apoio::aguardar(canal().invocar(u"mostrar"_qs, p));
        return r.is_boolean() && r.get<bool>();
    }

    QTemporaryDir pasta;
    QString imagem;
    QList<Json> abertos;
    const QString marca = u"0f8fad5b-d9cb-469f-a165-70867728950e"_qs;
};

} // namespace

TEST_F(AvisosComFotoTest, DeliversTheNoticeWithItsPictureAndReportsTheClickBack) {
    ASSERT_TRUE(mostrar(pedido(5001, marca)));
    ASSERT_EQ(servico.avisos.size(), 1);
    EXPECT_EQ(servico.avisos[0].titulo, u"Ana");
    EXPECT_EQ(servico.avisos[0].corpo, u"Oi");
    EXPECT_EQ(servico.avisos[0].dicas.value(u"image-path"_qs).toString(), imagem);
    servico.acionar(servico.avisos[0].id);
    ASSERT_TRUE(apoio::girarAte([&] { return abertos.size() == 1; }));
    EXPECT_EQ(json::compacto(abertos[0]),
              R"({"m":"abrir","a":{"id":5001,"marca":"0f8fad5b-d9cb-469f-a165-70867728950e"}})");

    // A new notice of the same id removes the delivered one first.
    ASSERT_TRUE(mostrar(pedido(5001, marca)));
    EXPECT_EQ(servico.fechados, QList<uint>{servico.avisos[0].id});
    apoio::aguardar(canal().invocar(u"limpar"_qs, 5001));
    EXPECT_EQ(servico.fechados.size(), 2);
    ASSERT_TRUE(mostrar(pedido(5002, marca)));
    apoio::aguardar(canal().invocar(u"limparConta"_qs));
    EXPECT_TRUE(servico.abertos().isEmpty());
}

TEST_F(AvisosComFotoTest, MalformedArgumentsAnswerFalse) {
    Json semMarca = pedido(1, marca);
    semMarca.erase("marca");
    Json marcaCurta = pedido(1, u"abc"_qs);
    Json idTexto = pedido(1, marca);
    idTexto["id"] = "1";
    Json relativa = pedido(1, marca);
    relativa["imagem"] = "avatar.png";
    Json inexistente = pedido(1, marca);
    inexistente["imagem"] = "/nao/existe.png";
    for (const Json& p : {semMarca, marcaCurta, idTexto, relativa, inexistente, Json(5)})
        EXPECT_FALSE(mostrar(p)) << p;
    EXPECT_TRUE(servico.avisos.isEmpty());
    Json semTitulo = pedido(1, marca);
    semTitulo.erase("titulo");
    ASSERT_TRUE(mostrar(semTitulo));
    EXPECT_EQ(servico.avisos[0].titulo, u"Lumora");
}
