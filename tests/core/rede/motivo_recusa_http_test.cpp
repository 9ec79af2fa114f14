/*
 * Runs a table of code and type pairs through motivoRecusaHttp and compares the reason string each
 * yields.
 */
#include "core/rede/motivo_recusa_http.h"

#include <QList>

#include <gtest/gtest.h>

TEST(MotivoRecusaHttpTest, CodeFirstThenKind) {
    using motivo_recusa_http::motivoRecusaHttp;
    struct Caso {
        std::optional<QString> codigo, tipo;
        const char* motivo;
    };
    // A recognised code wins over the type. An unrecognised one falls back to it, so
    // "desconhecido" with "invalid_request_error" gives "pedido_invalido" but alone gives
    // "nao_mapeado". Empty strings count as absent.
    const QList<Caso> casos = {
        {u"context_length_exceeded"_qs, u"invalid_request_error"_qs, "contexto_excedido"},
        {u"desconhecido"_qs, u"invalid_request_error"_qs, "pedido_invalido"},
        {u"invalid_type"_qs, std::nullopt, "parametro_invalido"},
        {u"missing_required_parameter"_qs, std::nullopt, "parametro_ausente"},
        {u"unknown_parameter"_qs, std::nullopt, "parametro_desconhecido"},
        {u"unsupported_parameter"_qs, std::nullopt, "parametro_nao_suportado"},
        {u"desconhecido"_qs, std::nullopt, "nao_mapeado"},
        {std::nullopt, u"outro"_qs, "nao_mapeado"},
        {u""_qs, u""_qs, "nao_informado"},
        {std::nullopt, std::nullopt, "nao_informado"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(motivoRecusaHttp(c.codigo, c.tipo), QString::fromUtf8(c.motivo));
}
