#include "core/base/assincrono.h"

#include "apoio/tarefa.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// An object that answers from what it keeps, as a cache or a settings holder does: every
// answer must leave the kept value where it was, however many times it is asked.
struct Guardiao {
    QString texto = "guardado";
    QList<int> numeros{1, 2, 3};
    QByteArray bytes = "bytes guardados";
    std::optional<QString> talvez = QString("talvez");
    std::vector<QString> varios{"um", "dois"};
    QHash<QString, QString> tabela{{"chave", "valor"}};
    std::map<int, QString> mapa{{1, "primeiro"}};
    std::shared_ptr<int> partilhado = std::make_shared<int>(7);

    QString& referencia() { return texto; }

    QCoro::Task<QString> textoCru() { co_return texto; }
    QCoro::Task<QString> textoCopiado() { co_return assincrono::copia(texto); }
    QCoro::Task<QList<int>> numerosCopiados() { co_return assincrono::copia(numeros); }
    QCoro::Task<QByteArray> bytesCopiados() { co_return assincrono::copia(bytes); }
    QCoro::Task<QString> dentroDoOpcional() { co_return assincrono::copia(*talvez); }
    QCoro::Task<std::optional<QString>> opcionalCopiado() { co_return assincrono::copia(talvez); }
    // The answer's type differs from the member's: the promise converts, and still must copy.
    QCoro::Task<std::optional<QString>> textoComoOpcional() { co_return assincrono::copia(texto); }
    QCoro::Task<QString> elementoDoVetor(int i) { co_return assincrono::copia(varios[i]); }
    QCoro::Task<QString> valorDaTabela() {
        auto it = tabela.find("chave");
        co_return assincrono::copia(it.value());
    }
    QCoro::Task<QString> valorDoMapa() {
        auto it = mapa.find(1);
        co_return assincrono::copia(it->second);
    }
    QCoro::Task<std::shared_ptr<int>> partilhadoCopiado() { co_return assincrono::copia(partilhado); }
    QCoro::Task<QString> pelaReferencia() { co_return assincrono::copia(referencia()); }
};

QCoro::Task<QString> doParametro(QString& fora) {
    co_return assincrono::copia(fora);
}

// The promise takes a non-const lvalue through its forwarding overload and moves from it.
// Should a newer QCoro copy instead, this fails and `assincrono::copia` is no longer needed.
TEST(CopiaNoCoReturn, APlainMemberIsMovedOutOfItsOwner) {
    Guardiao g;
    EXPECT_EQ(apoio::aguardar(g.textoCru()), "guardado");
    EXPECT_TRUE(g.texto.isEmpty());
}

TEST(CopiaNoCoReturn, EachKindOfLvalueStaysWithItsOwnerOverRepeatedAnswers) {
    Guardiao g;
    const QString texto = g.texto;
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        EXPECT_EQ(apoio::aguardar(g.textoCopiado()), texto);
        EXPECT_EQ(apoio::aguardar(g.numerosCopiados()), (QList<int>{1, 2, 3}));
        EXPECT_EQ(apoio::aguardar(g.bytesCopiados()), "bytes guardados");
        EXPECT_EQ(apoio::aguardar(g.dentroDoOpcional()), "talvez");
        EXPECT_EQ(apoio::aguardar(g.opcionalCopiado()), QString("talvez"));
        EXPECT_EQ(apoio::aguardar(g.textoComoOpcional()), texto);
        EXPECT_EQ(apoio::aguardar(g.elementoDoVetor(1)), "dois");
        EXPECT_EQ(apoio::aguardar(g.valorDaTabela()), "valor");
        EXPECT_EQ(apoio::aguardar(g.valorDoMapa()), "primeiro");
        auto partilhado = apoio::aguardar(g.partilhadoCopiado());
        ASSERT_NE(partilhado, nullptr);
        EXPECT_EQ(*partilhado, 7);
        EXPECT_EQ(apoio::aguardar(g.pelaReferencia()), texto);
    }
    EXPECT_EQ(g.texto, texto);
    EXPECT_EQ(g.numeros, (QList<int>{1, 2, 3}));
    EXPECT_EQ(g.bytes, "bytes guardados");
    EXPECT_EQ(g.talvez, QString("talvez"));
    EXPECT_EQ(g.varios, (std::vector<QString>{"um", "dois"}));
    EXPECT_EQ(g.tabela.value("chave"), "valor");
    EXPECT_EQ(g.mapa.at(1), "primeiro");
    ASSERT_NE(g.partilhado, nullptr);
    EXPECT_EQ(g.partilhado.use_count(), 1);
}

TEST(CopiaNoCoReturn, AReferenceParameterAndACapturedVariableKeepTheirValue) {
    QString fora = "do chamador";
    EXPECT_EQ(apoio::aguardar(doParametro(fora)), "do chamador");
    EXPECT_EQ(fora, "do chamador");

    QString capturado = "capturado";
    auto porReferencia = [&capturado]() -> QCoro::Task<QString> { co_return assincrono::copia(capturado); };
    auto porValor = [capturado]() mutable -> QCoro::Task<QString> { co_return assincrono::copia(capturado); };
    std::function<QCoro::Task<QString>()> guardada = porValor;
    for (int vez = 0; vez < 2; ++vez) {
        EXPECT_EQ(apoio::aguardar(porReferencia()), "capturado");
        EXPECT_EQ(apoio::aguardar(guardada()), "capturado");
    }
    EXPECT_EQ(capturado, "capturado");
}

} // namespace
