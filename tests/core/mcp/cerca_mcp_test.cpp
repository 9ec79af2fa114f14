/*
 * Runs a table of server addresses through the refusal and the warning of CercaMcp, comparing each
 * optional text with the expected one. A missing text means the address raises no objection. The
 * refusal depends on whether a token is sent, while the warning takes the address alone.
 */
#include "core/mcp/cerca_mcp.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kComToken = u"Com token, o endereço precisa ser https — em http o token atravessa a rede em texto "
                          u"puro e qualquer um no caminho o lê."_s;
const QString kAviso = u"Este endereço é http: o que for enviado atravessa a rede sem proteção. Prefira https "
                       u"quando o servidor tiver."_s;

TEST(CercaMcp, AddressesTokensAndWarnings) {
    struct Caso {
        const char* endereco;
        bool token;
        std::optional<QString> recusa;
        std::optional<QString> aviso;
    };
    const Caso casos[] = {
        {"", false, u"Falta o endereço do servidor."_s, std::nullopt},
        {"  https://mcp.exemplo.com/mcp  ", true, std::nullopt, std::nullopt},
        {"mcp.exemplo.com/mcp", false, u"Endereço inválido. Use algo como https://exemplo.com/mcp"_s, std::nullopt},
        {"ftp://exemplo.com/mcp", false, u"Só https (ou http para a própria máquina)."_s, std::nullopt},
        {"http://192.168.0.5/mcp", false, std::nullopt, kAviso},
        {"http://192.168.0.5/mcp", true, kComToken, kAviso},
        {"http://localhost:3000/mcp", true, std::nullopt, std::nullopt},
        {"http://[::1]:8080/mcp", true, std::nullopt, std::nullopt},
        {"HTTP://127.0.0.1/mcp", true, std::nullopt, std::nullopt},
        {"http://127.0.0.2/mcp", true, kComToken, kAviso},
    };
    for (const Caso& c : casos) {
        const QString e = QString::fromUtf8(c.endereco);
        EXPECT_EQ(CercaMcp::recusa(e, c.token), c.recusa) << c.endereco << " " << c.token;
        EXPECT_EQ(CercaMcp::aviso(e), c.aviso) << c.endereco;
    }
    EXPECT_TRUE(CercaMcp::ehDaPropriaMaquina(u"LOCALHOST"_s));
    EXPECT_FALSE(CercaMcp::ehDaPropriaMaquina(u"127.0.0.2"_s));
}

} // namespace
