// Shared-room attachments: the reference, its address, and the download with the account's
// key against a loopback stand-in of the account server, refused unless the bytes are the
// ones the reference names and the account stays the same all along.

#include "equipe/miniaturas_compartilhadas.h"

#include "apoio/anexos_da_sala.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/portas/conta_de_sync.h"
#include "equipe/equipe_estado.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

const QString kSala = u"0123456789abcdef0123456789abcdef"_s;
const QString kHash = u"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"_s;

class ContaDeTeste : public app_state::ContaDeSync {
public:
    QString conta = u"ana"_s;
    std::optional<app_state::PerfilDeSync> sync;
    QString chave = u"chave-da-ana"_s;
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        return conta.isEmpty() ? std::nullopt : sync;
    }
    QString idDaConta() const override { return conta; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(chave); }
};

class MidiaCompartilhadaNaConta : public ::testing::Test {
protected:
    void SetUp() override {
        anterior = app_state::contaDeSync();
        conta.sync = app_state::PerfilDeSync{u"zu"_s, servidor.url(), true, false};
        app_state::instalarContaDeSync(&conta);
    }
    void TearDown() override { app_state::instalarContaDeSync(anterior); }
    std::optional<QByteArray> baixar(const QString& referencia) {
        return aguardar(miniaturas_compartilhadas::baixarMidiaCompartilhada(referencia));
    }

    apoio::ServidorSimulado servidor;
    apoio::AnexosDaSala anexos{servidor};
    ContaDeTeste conta;
    app_state::ContaDeSync* anterior = nullptr;
};

} // namespace

TEST(MidiaCompartilhada, ReferencesAndTheirAddresses) {
    const QString r = u"/zu/equipe/sala/"_s + kSala + u"/anexo?id="_s + kHash;
    const std::pair<QString, bool> referencias[] = {
        {r, true},
        {r.toUpper(), false},
        {r + u"\n"_s, false},
        {r + u"&x=1"_s, false},
        {r.chopped(1), false},
        {u"/zu/equipe/sala/"_s + kSala.chopped(1) + u"/anexo?id="_s + kHash, false},
        {u"https://zu.exemplo"_s + r, false},
        {u"/v1/zu/library/files/"_s + kSala, false},
    };
    for (const auto& [texto, e] : referencias)
        EXPECT_EQ(miniaturas_compartilhadas::ehMidiaCompartilhada(texto), e) << texto.toStdString();

    struct Caso {
        QString base;
        std::optional<QString> endereco;
    };
    const Caso casos[] = {
        {u"https://zu.exemplo"_s, u"https://zu.exemplo"_s + r},
        {u" https://zu.exemplo/api// "_s, u"https://zu.exemplo/api"_s + r},
        {u"http://127.0.0.1:8080"_s, u"http://127.0.0.1:8080"_s + r},
        {u"http://[::1]:8080"_s, u"http://[::1]:8080"_s + r},
        {u"http://localhost:8080"_s, u"http://localhost:8080"_s + r},
        // The key goes with the request: clear http to any other computer is refused.
        {u"http://zu.exemplo"_s, std::nullopt},
        {u"http://192.168.0.2:8080"_s, std::nullopt},
        {u"http://10.0.0.1"_s, std::nullopt},
        {u"ftp://zu.exemplo"_s, std::nullopt},
        {u"https://ana@zu.exemplo"_s, std::nullopt},
        {u"https://zu.exemplo/?x=1"_s, std::nullopt},
        {u"https://zu.exemplo/#x"_s, std::nullopt},
        {u"zu.exemplo"_s, std::nullopt},
    };
    for (const Caso& c : casos) {
        const auto url = miniaturas_compartilhadas::enderecoDaMidiaCompartilhada(r, c.base);
        EXPECT_EQ(url ? std::optional(url->toString(QUrl::FullyEncoded)) : std::nullopt, c.endereco)
            << c.base.toStdString();
    }
    EXPECT_FALSE(
        miniaturas_compartilhadas::enderecoDaMidiaCompartilhada(r.toUpper(), u"https://zu.exemplo"_s));
    // The team client's own form of the same address.
    EXPECT_EQ(EquipeApi::enderecoDoAnexo(u" https://zu.exemplo/api/ "_s, kSala, kHash),
              u"https://zu.exemplo/api"_s + r);
}

TEST_F(MidiaCompartilhadaNaConta, TheAccountsKeyFetchesAnAttachmentOnlyWhenItsBytesAreTheOnesNamed) {
    const QByteArray foto(4096, 'f');
    const QString r = anexos.guardar(kSala, foto);
    EXPECT_EQ(baixar(r), foto);
    ASSERT_EQ(servidor.pedidos().size(), 1);
    const apoio::PedidoGravado p = servidor.pedidos().first();
    EXPECT_EQ(p.caminho, u"/zu/equipe/sala/"_s + kSala + u"/anexo"_s);
    EXPECT_EQ(p.consulta, r.section(u'?', 1));
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer chave-da-ana");

    // Exactly 4 MiB is an attachment; one byte more is refused, declared or not.
    const QByteArray maior(miniaturas_compartilhadas::kMaiorAnexo, 'm');
    const QString rMaior = anexos.guardar(kSala, maior);
    EXPECT_EQ(baixar(rMaior), maior);
    const QString rDemais = anexos.guardar(kSala, maior + 'x');
    EXPECT_FALSE(baixar(rDemais));
    anexos.dizerTamanho = false;
    EXPECT_FALSE(baixar(rDemais));
    EXPECT_EQ(baixar(rMaior), maior);
    anexos.dizerTamanho = true;

    // Other bytes under the name, an empty body, a refusal, a redirect (not followed).
    anexos.trocar(r, "outra coisa");
    EXPECT_FALSE(baixar(r));
    const QString vazio = anexos.guardar(kSala, {});
    EXPECT_FALSE(baixar(vazio));
    const QString alheio = u"/zu/equipe/sala/"_s + kSala + u"/anexo?id="_s + kHash;
    EXPECT_FALSE(baixar(alheio)) << "404";
    anexos.trocar(r, foto);
    anexos.chaves.clear();
    EXPECT_FALSE(baixar(r)) << "403";
    anexos.chaves = {"chave-da-ana"};
    apoio::Roteiro desvio = apoio::Roteiro::json(302, "");
    desvio.cabecalhos.append({"Location", (servidor.url() + r).toUtf8()});
    const QString rDesvio = u"/zu/equipe/sala/ffffffffffffffffffffffffffffffff/anexo?id="_s + kHash;
    servidor.roteirizar("GET", u"/zu/equipe/sala/ffffffffffffffffffffffffffffffff/anexo"_s, desvio);
    servidor.limparPedidos();
    EXPECT_FALSE(baixar(rDesvio));
    EXPECT_EQ(servidor.pedidos().size(), 1) << "the redirect's target is never asked for";

    // Nothing is asked of the server without an account, a sync provider or a key, nor for a
    // text that is no reference.
    servidor.limparPedidos();
    conta.chave.clear();
    EXPECT_FALSE(baixar(r));
    conta.chave = u"chave-da-ana"_s;
    const auto perfil = conta.sync;
    conta.sync.reset();
    EXPECT_FALSE(baixar(r));
    conta.sync = perfil;
    conta.conta.clear();
    EXPECT_FALSE(baixar(r));
    conta.conta = u"ana"_s;
    EXPECT_FALSE(baixar(r.toUpper()));
    EXPECT_TRUE(servidor.pedidos().isEmpty());
    EXPECT_EQ(baixar(r), foto);
}

TEST_F(MidiaCompartilhadaNaConta, AChangeOfAccountWhileTheBodyStreamsGivesNothing) {
    const QByteArray foto(64 * 1024, 'p');
    const QString r = anexos.guardar(kSala, foto);
    struct Mudanca {
        const char* nome;
        std::function<void(ContaDeTeste&)> mudar;
    };
    const Mudanca mudancas[] = {
        {"signed out", [](ContaDeTeste& c) { c.conta.clear(); }},
        {"another account", [](ContaDeTeste& c) { c.conta = u"bia"_s; }},
        {"another server", [](ContaDeTeste& c) { c.sync->baseUrl += u"/"_s; }},
        {"another key", [](ContaDeTeste& c) { c.chave = u"outra"_s; }},
    };
    for (const Mudanca& m : mudancas) {
        SCOPED_TRACE(m.nome);
        conta.conta = u"ana"_s;
        conta.chave = u"chave-da-ana"_s;
        conta.sync->baseUrl = servidor.url();
        auto comporta = std::make_shared<apoio::Comporta>();
        anexos.segurarProxima = comporta;
        servidor.limparPedidos();
        QCoro::Task<std::optional<QByteArray>> download =
            miniaturas_compartilhadas::baixarMidiaCompartilhada(r);
        ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidos().isEmpty(); }));
        m.mudar(conta);
        comporta->abrir();
        EXPECT_FALSE(aguardar(std::move(download)));
    }
}

TEST_F(MidiaCompartilhadaNaConta, AStalledServerGivesNothingAfterTwentySeconds) {
    const QString r = anexos.guardar(kSala, QByteArray(2048, 's'));
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    auto comporta = std::make_shared<apoio::Comporta>();
    anexos.segurarProxima = comporta;
    QCoro::Task<std::optional<QByteArray>> download = miniaturas_compartilhadas::baixarMidiaCompartilhada(r);
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidos().isEmpty(); }));
    relogio.avancar(miniaturas_compartilhadas::kPrazoMs - 1);
    EXPECT_FALSE(download.isReady());
    relogio.avancar(1);
    EXPECT_FALSE(aguardar(std::move(download)));
    comporta->abrir();
    apoio::girarAte([] { return false; }, 100);
    relogio::RelogioManual::desinstalar();
}
