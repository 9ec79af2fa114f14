#pragma once

// The preferences the desktop shell reads and writes, one function per key, until the
// settings store takes them over (then each body becomes one Store call).

#include <QString>

namespace preferencias_da_casca {

// "fechar_na_bandeja": true when never written.
bool fecharNaBandeja();
void setFecharNaBandeja(bool valor);
// "avisos_desktop": true when absent.
bool avisosDesktop();
// "avisos_ocultar_conteudo": false when absent.
bool ocultarConteudoDosAvisos();
// "pula_boasvindas": false when absent.
bool pulaBoasVindas();
// "font_scale": 1.0 when absent.
double fontScale();
// "theme": "light", "dark" or "system" (the default).
QString theme();
// "providers": how many provider profiles are stored.
int quantidadeDeProvedores();
// "sinapse-iniciar-sistema" (false when absent).
bool iniciarComSistema();
void setIniciarComSistema(bool valor);

// Test-only: writes any of these keys (an invalid QVariant removes it).
void _gravarParaTeste(const QString& chave, const QVariant& valor);

} // namespace preferencias_da_casca
